#include <gtest/gtest.h>

#include <string>

#include "message_decoding.h"

namespace tovrik::shell {
namespace {

// Messages are built by script in a context of their own, with elements whose reads are
// counted: what the decoder never looks at costs nothing, whatever the message claims.
class Script {
 public:
  Script() : context_(jsc_context_new()) {
    run(R"(
      var key = "k".repeat(64);
      var reads = [];
      function counted(array, index, value) {
        Object.defineProperty(array, index, { get() { reads.push(index); return value; } });
        return array;
      }
    )");
  }
  ~Script() { g_object_unref(context_); }
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  // Runs code and answers its value, which the caller releases.
  JSCValue* run(const std::string& code) { return jsc_context_evaluate(context_, code.c_str(), -1); }

  std::string text_of(const std::string& code) {
    JSCValue* value = run(code);
    char* text = jsc_value_to_string(value);
    std::string out = text == nullptr ? "" : text;
    g_free(text);
    g_object_unref(value);
    return out;
  }

 private:
  JSCContext* context_;
};

const std::string kKey(64, 'k');

std::string payload_of(const Decoded& decoded) {
  if (!decoded.payload) return "none";
  if (const auto* json = std::get_if<JsonPayload>(&*decoded.payload)) return "json of " + std::to_string(json->text.size());
  return "bytes of " + std::to_string(std::get<BytesPayload>(*decoded.payload).bytes.size());
}

TEST(ShellMessageDecoding, PayloadsAreBoundedBeforeTheirElementsAreRead) {
  struct Row {
    const char* what;
    const char* message;  // a script whose value is the message
    const char* payload;
    const char* reads;    // the counted elements read, in order
  };
  for (const Row& row : {
           Row{"bytes claiming 3e6 elements",
               "var d = []; d.length = 3e6; counted(d, 0, 1); ['greet', 'bytes', d, key]", "none", ""},
           Row{"bytes one beyond the bound",
               "var d = new Array(65537).fill(0); counted(d, 0, 1); ['greet', 'bytes', d, key]", "none", ""},
           Row{"bytes at the bound",
               "var d = new Array(65536).fill(0); counted(d, 65535, 1); ['greet', 'bytes', d, key]", "bytes of 65536",
               "65535"},
           Row{"a hole stops the bytes at once",
               "var d = [1, , 3]; d.length = 4; counted(d, 3, 1); ['greet', 'bytes', d, key]", "none", ""},
           Row{"a value that is no byte stops them at once",
               "var d = counted([1, 256, 0], 2, 1); ['greet', 'bytes', d, key]", "none", ""},
           Row{"a JSON text at its bound", "['greet', 'json', 'x'.repeat(6 * 65536 + 1024), key]",
               "json of 394240", ""},
           Row{"a JSON text beyond its bound", "['greet', 'json', 'x'.repeat(6 * 65536 + 1025), key]", "none", ""},
       }) {
    Script script;
    JSCValue* message = script.run(row.message);
    const Decoded decoded = decode(message, kKey);
    g_object_unref(message);
    EXPECT_TRUE(decoded.keyed) << row.what;
    EXPECT_EQ(payload_of(decoded), row.payload) << row.what;
    EXPECT_EQ(script.text_of("reads.join(',')"), row.reads) << row.what;
  }
}

// A message without the key has its key read first, its name next (a rejection echoes
// it), and nothing else: neither kind nor payload.
TEST(ShellMessageDecoding, AMessageWithoutTheKeyHasOnlyItsKeyAndNameRead) {
  for (const char* sent : {"'guess'", "'k'.repeat(32)", "'k'.repeat(63) + 'j'", "undefined", "7"}) {
    Script script;
    JSCValue* message =
        script.run(std::string("var m = []; counted(m, 0, 'greet'); counted(m, 1, 'json'); counted(m, 2, '{}'); ") +
                   "counted(m, 3, " + sent + "); m");
    const Decoded decoded = decode(message, kKey);
    g_object_unref(message);
    EXPECT_FALSE(decoded.keyed) << sent;
    EXPECT_EQ(decoded.name.value_or("(none)"), "greet") << sent;
    EXPECT_EQ(payload_of(decoded), "none") << sent;
    EXPECT_EQ(script.text_of("reads.join(',')"), "3,0") << sent;
  }
}

}  // namespace
}  // namespace tovrik::shell
