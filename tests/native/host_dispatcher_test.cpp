#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host.h"
#include "store.h"

namespace tovrik {
namespace {

struct Answer : shell::Responder {
  std::string resolved, rejected;
  int answers = 0;
  void resolve(std::string json) override { resolved = std::move(json), ++answers; }
  void reject(std::string message) override { rejected = std::move(message), ++answers; }
};

struct Outcome {
  bool handled = false;
  Answer answer;
};

Outcome dispatch(std::string_view name, const shell::Payload& payload) {
  Outcome outcome;
  shell::CommandMessage message{name, payload, outcome.answer};
  outcome.handled = command_dispatcher(message);
  return outcome;
}

shell::Payload json(std::string text) { return shell::JsonPayload{std::move(text)}; }
shell::Payload bytes() { return shell::BytesPayload{{1, 2, 3}}; }

TEST(CommandDispatcher, NamesThatMatchNoCommandAreLeftToTheShell) {
  for (const char* name : {"Greet", "greet ", " greet", "greeT", "typing_load", "typing_load_dat", "typing_load_data_",
                           "exec-start", "", "typing_save_setting", "plugin:window|close", "GREET"}) {
    const Outcome outcome = dispatch(name, json(R"({"name":"x","filePath":"y","settingsText":"z"})"));
    EXPECT_FALSE(outcome.handled) << "name \"" << name << "\"";
    EXPECT_EQ(outcome.answer.answers, 0) << "name \"" << name << "\" touched the responder";
  }
}

TEST(CommandDispatcher, GreetAnswersAJsonString) {
  struct Row {
    const char* payload;
    const char* answer;
  };
  for (const Row& row : {
           Row{R"({"name":"Tovrik"})", R"("Hello, Tovrik! You've been greeted from C++!")"},
           Row{R"({"name":""})", R"("Hello, ! You've been greeted from C++!")"},
           Row{R"({"name":"\u3042\"q\"","more":[1]})", "\"Hello, \xE3\x81\x82\\\"q\\\"! You've been greeted from C++!\""},
       }) {
    const Outcome outcome = dispatch("greet", json(row.payload));
    EXPECT_TRUE(outcome.handled) << row.payload;
    EXPECT_EQ(outcome.answer.resolved, row.answer) << row.payload;
    EXPECT_EQ(outcome.answer.answers, 1) << row.payload;
  }
}

TEST(CommandDispatcher, ArgumentFailuresAreRejectedWithTheInvalidArgsText) {
  const std::string mismatch = "The JSON element does not have the requested type.";
  struct Row {
    std::string name;
    shell::Payload payload;
    std::string message;
  };
  const std::vector<Row> rows = {
      {"typing_save_settings", json("{}"),
       "invalid args `settingsText` for command `typing_save_settings`: command typing_save_settings missing "
       "required key settingsText"},
      {"typing_save_settings", json(R"({"settingsText":5})"),
       "invalid args `settingsText` for command `typing_save_settings`: " + mismatch},
      {"greet", json(R"({"name":null})"), "invalid args `name` for command `greet`: " + mismatch},
      {"greet", json(R"({"name":true})"), "invalid args `name` for command `greet`: " + mismatch},
      {"greet", json(R"({"name":["a"]})"), "invalid args `name` for command `greet`: " + mismatch},
      {"exec_start", json(R"({"filePath":{}})"), "invalid args `filePath` for command `exec_start`: " + mismatch},
      {"greet", json(R"("name")"),
       "invalid args `name` for command `greet`: command greet missing required key name"},
      {"greet", json("[]"), "invalid args `name` for command `greet`: command greet missing required key name"},
      {"exec_start", json(R"({"FilePath":"x"})"),
       "invalid args `filePath` for command `exec_start`: command exec_start missing required key filePath"},
      {"exec_start", bytes(),
       "invalid args `filePath` for command `exec_start`: command exec_start expected a value for key filePath but "
       "the IPC call used a bytes payload"},
      {"typing_save_settings", bytes(),
       "invalid args `settingsText` for command `typing_save_settings`: command typing_save_settings expected a "
       "value for key settingsText but the IPC call used a bytes payload"},
  };
  for (const Row& row : rows) {
    const Outcome outcome = dispatch(row.name, row.payload);
    const std::string label =
        row.name + " " + (std::holds_alternative<shell::JsonPayload>(row.payload)
                              ? std::get<shell::JsonPayload>(row.payload).text
                              : std::string("<bytes>"));
    EXPECT_TRUE(outcome.handled) << label;
    EXPECT_EQ(outcome.answer.rejected, row.message) << label;
    EXPECT_EQ(outcome.answer.resolved, "") << label;
    EXPECT_EQ(outcome.answer.answers, 1) << label;
  }
}

TEST(CommandDispatcher, AnUnreadablePayloadIsRejectedWithTheReadersReason) {
  const std::string deep = "{\"name\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
  struct Row {
    std::string payload;
    std::string reason;
  };
  const std::vector<Row> rows = {
      {R"({"name":"\ud800"})", "lone leading surrogate in hex escape at line 1 column 10"},
      {R"({"name":"\udc00"})", "lone trailing surrogate in hex escape at line 1 column 10"},
      {deep, "recursion limit exceeded at line 1 column 135"},
      {"{\"name\":\"a\nb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 11"},
      {std::string("{\"name\":\"x\"}\0junk", 17), "trailing characters at line 1 column 13"},
      {"{\"name\":", "EOF while parsing a value at line 1 column 8"},
  };
  for (const Row& row : rows) {
    const Outcome outcome = dispatch("greet", json(row.payload));
    EXPECT_TRUE(outcome.handled) << row.payload.substr(0, 40);
    EXPECT_EQ(outcome.answer.rejected, "invalid args `name` for command `greet`: " + row.reason) << row.payload.substr(0, 40);
    EXPECT_EQ(outcome.answer.answers, 1) << row.payload.substr(0, 40);
  }
}

// The data commands work on the folder beside the executable, so they run in a copy of
// this test program inside a temporary folder, started with TOVRIK_HOST_CHILD.
std::string child_scenario() {
  std::ostringstream out;
  const std::string direct = to_json(*typing_load_data());
  for (const shell::Payload& payload : {json("{}"), json(R"({"x":1})"), json("5"), json("not json"), bytes()}) {
    const Outcome outcome = dispatch("typing_load_data", payload);
    out << "load " << (outcome.handled && outcome.answer.resolved == direct ? "same" : "DIFFERENT") << "\n";
  }
  const auto verdict = validate_settings_text("");
  const Outcome empty = dispatch("typing_save_settings", json(R"({"settingsText":""})"));
  out << "empty " << (verdict ? (empty.answer.resolved == "null" ? "saved" : "WRONG: " + empty.answer.rejected)
                             : (empty.answer.rejected == verdict.error() ? "refused" : "WRONG: " + empty.answer.resolved))
      << "\n";
  const Outcome saved = dispatch("typing_save_settings", json(R"({"settingsText":"[game]\nrandom=true\n"})"));
  out << "save " << saved.answer.resolved << saved.answer.rejected << "\n";
  const Outcome reloaded = dispatch("typing_load_data", json("{}"));
  out << "settings " << (reloaded.answer.resolved.ends_with(R"("settingsText":"[game]\nrandom=true\n"})") ? "written" : "NOT WRITTEN") << "\n";
  return out.str();
}

struct ChildMode {
  ChildMode() {
    const char* out = std::getenv("TOVRIK_HOST_CHILD");
    if (out == nullptr) return;
    std::ofstream(out) << child_scenario();
    std::_Exit(0);
  }
} child_mode;

TEST(CommandDispatcher, DataCommandsAnswerAsTheStoreDoes) {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/tovrik-host-XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  fs::copy_file("/proc/self/exe", dir / "tovrik_tests");
  fs::permissions(dir / "tovrik_tests", fs::perms::owner_all);
  const std::string out = (dir / "answer").string();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("TOVRIK_HOST_CHILD", out.c_str(), 1);
    const std::string exe = (dir / "tovrik_tests").string();
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(out);
  const std::string answer((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const bool has_data = fs::is_regular_file(dir / "data" / "setting.ini");
  fs::remove_all(dir);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(answer,
            "load same\nload same\nload same\nload same\nload same\n"
            + std::string(validate_settings_text("") ? "empty saved\n" : "empty refused\n") +
            "save null\nsettings written\n");
  EXPECT_TRUE(has_data);
}

}  // namespace
}  // namespace tovrik
