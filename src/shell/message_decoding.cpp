#include "message_decoding.h"

#include "sender_key.h"

namespace tovrik::shell {
namespace {

// The whole text of a string value: a NUL inside it is part of the text.
std::string to_text(JSCValue* value) {
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  if (bytes == nullptr) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string out(data == nullptr ? "" : data, size);
  g_bytes_unref(bytes);
  return out;
}

// One element of an array, released on every path.
struct Element {
  JSCValue* value;
  Element(JSCValue* array, guint index) : value(jsc_value_object_get_property_at_index(array, index)) {}
  ~Element() { g_object_unref(value); }
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;
};

// No command takes raw bytes; the largest argument any command uses is a settings
// text of at most 64 KiB, so a longer bytes payload is refused before any element is
// looked at.
constexpr double kBytesPayloadLimit = 65'536;

std::optional<BytesPayload> decode_bytes(JSCValue* array) {
  JSCValue* length_value = jsc_value_object_get_property(array, "length");
  const double length = jsc_value_is_number(length_value) ? jsc_value_to_double(length_value) : -1;
  g_object_unref(length_value);
  if (!(length >= 0 && length <= kBytesPayloadLimit) || length != static_cast<double>(static_cast<guint>(length))) {
    return std::nullopt;
  }
  BytesPayload bytes;
  const auto count = static_cast<guint>(length);
  bytes.bytes.reserve(count);
  for (guint i = 0; i < count; ++i) {
    // A hole or anything but a byte ends the decoding at once.
    Element byte(array, i);
    if (!jsc_value_is_number(byte.value)) return std::nullopt;
    const double number = jsc_value_to_double(byte.value);
    if (!(number >= 0 && number <= 255) || number != static_cast<double>(static_cast<int>(number))) return std::nullopt;
    bytes.bytes.push_back(static_cast<std::uint8_t>(number));
  }
  return bytes;
}

// The length of a string value in UTF-16 code units, read without taking its text.
double length_of(JSCValue* text) {
  JSCValue* length = jsc_value_object_get_property(text, "length");
  const double units = jsc_value_is_number(length) ? jsc_value_to_double(length) : -1;
  g_object_unref(length);
  return units;
}

// The longest JSON argument text a command can use: a settings text of 64 KiB, each of
// whose bytes takes at most six characters in JSON ("\u001f"), and the object around it.
constexpr double kJsonPayloadLimit = 6 * 65'536 + 1'024;

// A command name is short: a longer one is cut here, with an ellipsis that no command
// name holds, so that it names no command and its rejection stays short.
constexpr double kNameLimit = 256;

std::string bounded_name(JSCValue* name) {
  if (length_of(name) <= kNameLimit) return to_text(name);
  JSCValue* start =
      jsc_value_object_invoke_method(name, "slice", G_TYPE_INT, 0, G_TYPE_INT, static_cast<int>(kNameLimit), G_TYPE_NONE);
  std::string text = jsc_value_is_string(start) ? to_text(start) : std::string();
  g_object_unref(start);
  return text + "\xE2\x80\xA6";  // U+2026
}

}  // namespace

Decoded decode(JSCValue* message, const std::string& key) {
  Decoded decoded;
  if (!jsc_value_is_array(message)) return decoded;
  {
    Element sent_key(message, 3);
    decoded.keyed = jsc_value_is_string(sent_key.value) &&
                    length_of(sent_key.value) == static_cast<double>(key.size()) &&
                    same_key(to_text(sent_key.value), key);
  }
  {
    Element name(message, 0);
    if (!jsc_value_is_string(name.value)) return decoded;
    decoded.name = bounded_name(name.value);
  }
  if (!decoded.keyed) return decoded;
  Element kind(message, 1);
  Element data(message, 2);
  // "bytes" is the longest kind.
  if (!jsc_value_is_string(kind.value) || length_of(kind.value) > 5) return decoded;
  const std::string kind_text = to_text(kind.value);
  if (kind_text == "json" && jsc_value_is_string(data.value)) {
    // Refused before its text is taken: no command can use a longer one.
    if (length_of(data.value) <= kJsonPayloadLimit) decoded.payload = JsonPayload{to_text(data.value)};
  } else if (kind_text == "bytes" && jsc_value_is_array(data.value)) {
    if (auto bytes = decode_bytes(data.value)) decoded.payload = std::move(*bytes);
  }
  return decoded;
}

}  // namespace tovrik::shell
