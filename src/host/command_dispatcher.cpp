// The program's own commands, answered synchronously on the thread that delivers them.
#include <array>
#include <optional>
#include <simdjson.h>

#include "host.h"
#include "json_careful_reader.h"
#include "json_writer.h"
#include "store.h"

namespace tovrik {
namespace {

enum class Command { greet, exec_start, load_data, save_settings };

// Only four lengths can name a command, so most names are refused by one comparison.
std::optional<Command> match_command(std::string_view name) {
  switch (name.size()) {
    case 5:
      if (name == "greet") return Command::greet;
      break;
    case 10:
      if (name == "exec_start") return Command::exec_start;
      break;
    case 16:
      if (name == "typing_load_data") return Command::load_data;
      break;
    case 20:
      if (name == "typing_save_settings") return Command::save_settings;
      break;
    default:
      break;
  }
  return std::nullopt;
}

std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason) {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += reason;
  return text;
}

// Why a payload is not JSON, where the fast parser only says that it is not: the
// careful reader names the fault and its place.
std::string unreadable_reason(std::string_view text) {
  std::string ignored;
  JsonWriter writer(ignored);
  return read_json_carefully(text, writer).value_or("the payload is not JSON");
}

// The string argument under `key`; `keep` holds the parsed document the view points
// into. Fails with the whole invalid-args text.
std::expected<std::string_view, std::string> string_argument(simdjson::dom::parser& parser,
                                                             simdjson::dom::element& keep,
                                                             const shell::Payload& payload,
                                                             std::string_view command,
                                                             std::string_view key) {
  const auto* json = std::get_if<shell::JsonPayload>(&payload);
  if (json == nullptr) {
    std::string reason = "command ";
    reason += command;
    reason += " expected a value for key ";
    reason += key;
    reason += " but the IPC call used a bytes payload";
    return std::unexpected(invalid_args(command, key, reason));
  }
  const auto missing = [&] {
    std::string reason = "command ";
    reason += command;
    reason += " missing required key ";
    reason += key;
    return std::unexpected(invalid_args(command, key, reason));
  };
  if (parser.parse(json->text).get(keep) != simdjson::SUCCESS) {
    return std::unexpected(invalid_args(command, key, unreadable_reason(json->text)));
  }
  simdjson::dom::object object;
  if (keep.get_object().get(object) != simdjson::SUCCESS) return missing();
  simdjson::dom::element value;
  if (object.at_key(key).get(value) != simdjson::SUCCESS) return missing();
  std::string_view text;
  if (const auto error = value.get_string().get(text); error != simdjson::SUCCESS) {
    return std::unexpected(invalid_args(command, key, simdjson::error_message(error)));
  }
  return text;
}

std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

void answer_null(shell::Responder& responder, const std::expected<void, std::string>& result) {
  if (result) {
    responder.resolve("null");
  } else {
    responder.reject(result.error());
  }
}

}  // namespace

bool command_dispatcher(shell::CommandMessage& message) {
  const auto command = match_command(message.name);
  if (!command) return false;
  shell::Responder& responder = message.responder;

  if (*command == Command::load_data) {
    auto data = typing_load_data();
    if (data) {
      responder.resolve(to_json(std::move(*data)));
    } else {
      responder.reject(data.error());
    }
    return true;
  }

  static constexpr std::array<std::string_view, 4> keys = {"name", "filePath", "", "settingsText"};
  const std::string_view key = keys[static_cast<std::size_t>(*command)];
  simdjson::dom::parser parser;
  simdjson::dom::element document;
  auto argument = string_argument(parser, document, message.payload, message.name, key);
  if (!argument) {
    responder.reject(std::move(argument.error()));
    return true;
  }

  switch (*command) {
    case Command::greet: {
      std::string greeting = "Hello, ";
      greeting += *argument;
      greeting += "! You've been greeted from C++!";
      responder.resolve(json_string(greeting));
      break;
    }
    case Command::exec_start: {
      const std::string target(*argument);
      answer_null(responder, exec_start(target));
      break;
    }
    case Command::save_settings: {
      const std::string text(*argument);
      answer_null(responder, typing_save_settings(text));
      break;
    }
    case Command::load_data:
      break;
  }
  return true;
}

}  // namespace tovrik
