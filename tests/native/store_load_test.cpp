// The load command on a data folder: course JSON written anew, failures in file order.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>

#include "json_writer.h"
#include "shortest_numeral.h"
#include "store.h"
#include "store_test_support.h"

namespace {

using store_test::TempFolder;
using store_test::read_file;
using store_test::write_file;

const std::string bom = "\xEF\xBB\xBF";

// A loaded course's value as the answer writes it.
std::string text_of(const tovrik::LoadedData& loaded, tovrik::CourseText course) {
  return std::string(loaded.text(course));
}

// A data folder holding the defaults, with "list_type.json" replaced by `text`; answers
// the first course as loaded, or "ERROR: " and the command's message.
std::string load_course(const std::string& text) {
  TempFolder tmp;
  std::string dir = tmp / "data";
  EXPECT_TRUE(tovrik::ensure_default_files(dir));
  write_file(dir + "/list_type.json", text);
  auto loaded = tovrik::load_data_from(dir);
  if (!loaded) return "ERROR: " + loaded.error();
  EXPECT_EQ(text_of(*loaded, loaded->course), text_of(*loaded, loaded->courses[0].course));
  return text_of(*loaded, loaded->courses[0].course);
}

struct Case {
  std::string file;
  std::string loaded;
};

void expect_all(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(load_course(c.file), c.loaded) << "file: [" << c.file << "]";
}

const std::string bad = "ERROR: data/list_type.jsonが不正です: ";

TEST(StoreLoadJson, ValuesAreWrittenAnew) {
  expect_all({
      {"[]", "[]"},
      {"42", "42"},
      {"\"text\"", "\"text\""},
      {" \t\r\n null \r\n\n", "null"},
      {"true", "true"},
      {bom + "{}", "{}"},
      {bom + bom + "[1]", "[1]"},
      // Keys in byte order, the last of a repeated key kept.
      {R"({"title": "t", "id": "x", "random": true, "random": false})",
       R"({"id":"x","random":false,"title":"t"})"},
      {R"({"b":1,"a":{"d":[{"z":1,"y":2}],"c":2},"b":3})", R"({"a":{"c":2,"d":[{"y":2,"z":1}]},"b":3})"},
      {R"({"\u00e9":1,"z":2,"Z":3,"":4})", "{\"\":4,\"Z\":3,\"z\":2,\"\xC3\xA9\":1}"},
      {R"({"a":1,"a":{"x":1},"a":[2]})", R"({"a":[2]})"},
      // Escapes resolved; only the quotation mark, backslash and controls escaped again.
      {R"(["\u0041\/\u3042\ud83d\ude00", "q\"b\\s", "\b\f\n\r\t\u0001\u001f\u007f"])",
       "[\"A/\xE3\x81\x82\xF0\x9F\x98\x80\",\"q\\\"b\\\\s\",\"\\b\\f\\n\\r\\t\\u0001\\u001f\x7F\"]"},
      // Escapes beyond the first eight bytes of a long string, among UTF-8 sequences.
      {R"(["0123456789abcdef\"0123456789\u001f\u3042\u3042\u3042\\x\u007f\n"])",
       "[\"0123456789abcdef\\\"0123456789\\u001f\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\\\\x\x7F\\n\"]"},
      {"\"\xE3\x82\xBB\xE3\x83\xAB\xE3\x83\xB4\xE2\x80\xA8\"", "\"\xE3\x82\xBB\xE3\x83\xAB\xE3\x83\xB4\xE2\x80\xA8\""},
      // Integers within 64 bits stay integers; other numbers take their shortest form.
      {"[0,-0,9223372036854775807,-9223372036854775808,18446744073709551615]",
       "[0,0,9223372036854775807,-9223372036854775808,18446744073709551615]"},
      {"[1.0,1.5,0.1,1e2,1E-7,2.50e+3,-0.0,1e-400,5e-324,1.7976931348623157e308]",
       "[1,1.5,0.1,100,1e-7,2500,-0.0,0,5e-324,1.7976931348623157e308]"},
  });
}

// Strings are copied in blocks and in words that may overlap: an escape must be found
// wherever it falls, in strings of every length around those sizes.
TEST(StoreLoadJson, EscapesAreFoundWhereverTheyFall) {
  const std::vector<std::pair<char, std::string>> escapes = {
      {'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"}, {'\x01', "\\u0001"}, {'\x1f', "\\u001f"}};
  for (std::size_t size = 1; size <= 40; ++size) {
    // Bytes from 0x7F up stand as they are, among them the parts of a UTF-8 sequence.
    std::string plain;
    for (std::size_t i = 0; i < size; ++i) plain += "a\x7f\xe3\x81\x82 Z~"[i % 8];
    std::string written;
    tovrik::append_json_string(written, plain);
    EXPECT_EQ(written, "\"" + plain + "\"") << "plain string of " << size << " bytes";
    for (std::size_t at = 0; at < size; ++at) {
      for (const auto& [c, escaped] : escapes) {
        std::string text = plain;
        text[at] = c;
        const std::string expected = "\"" + plain.substr(0, at) + escaped + plain.substr(at + 1) + "\"";
        written.clear();
        tovrik::append_json_string(written, text);
        EXPECT_EQ(written, expected) << "byte " << int(c) << " at " << at << " of " << size;
      }
    }
  }
}

// Every number that is not an integer token within 64 bits is written as the shortest
// numeral of its double: plain digits from 1e-6 up to the 64-bit range, an unpadded
// exponent without "+" elsewhere, and never as a plain integer that would read back as
// an integer of another value.
TEST(StoreLoadJson, NumbersTakeTheirShortestNumeral) {
  struct Row {
    std::string in, out;
  };
  const std::vector<Row> rows = {
      // Integer tokens within the signed and the unsigned range stay as written.
      {"18446744073709551615", "18446744073709551615"},
      {"9223372036854775808", "9223372036854775808"},
      {"-9223372036854775808", "-9223372036854775808"},
      // Beyond them the double is written, never as 20 plain digits.
      {"18446744073709551616", "1.8446744073709552e19"},
      {"18446744073709551615.0", "1.8446744073709552e19"},
      {"-9223372036854775809", "-9.223372036854776e18"},
      {"9223372036854775808.0", "9.223372036854776e18"},
      {"12345678901234567890.0", "1.2345678901234567e19"},
      {"123456789012345678901234567890", "1.2345678901234568e29"},
      // A whole double that its shortest digits give exactly stays plain up to 64 bits.
      {"1e19", "10000000000000000000"},
      {"-1e18", "-1000000000000000000"},
      {"9007199254740993.0", "9007199254740992"},
      {"1e20", "1e20"},
      {"1e21", "1e21"},
      {"1e30", "1e30"},
      {"-1E+30", "-1e30"},
      {"9.999999999999999e20", "9.999999999999999e20"},
      // Fractions: plain down to 1e-6, an exponent below.
      {"0.0001", "0.0001"},
      {"1e-6", "0.000001"},
      {"-1.234e-6", "-0.000001234"},
      {"1E-7", "1e-7"},
      {"1.5e-07", "1.5e-7"},
      {"1234.5e-10", "1.2345e-7"},
      {"2.2250738585072014E-308", "2.2250738585072014e-308"},
      {"4.9e-324", "5e-324"},
      {"1.7976931348623157e+308", "1.7976931348623157e308"},
      {"100.250", "100.25"},
      {"0.30000000000000004", "0.30000000000000004"},
      {"123456.789e3", "123456789"},
      // Zeros: the negative one keeps its sign through a second round.
      {"0.0", "0"},
      {"-0.0", "-0.0"},
      {"-0e5", "-0.0"},
      {"-1e-400", "-0.0"},
      {"1e-400", "0"},
  };
  std::string file = "[";
  for (const Row& row : rows) file += (file.size() > 1 ? "," : "") + row.in;
  file += "]";
  std::string loaded = load_course(file);
  // A second round must give the same text.
  EXPECT_EQ(load_course(loaded), loaded);
  ASSERT_TRUE(loaded.starts_with("[") && loaded.ends_with("]")) << loaded;
  std::vector<std::string> written;
  std::string_view items = std::string_view(loaded).substr(1, loaded.size() - 2);
  for (std::size_t start = 0;;) {
    std::size_t comma = items.find(',', start);
    written.emplace_back(items.substr(start, comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  ASSERT_EQ(written.size(), rows.size()) << loaded;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(written[i], rows[i].out) << "number " << rows[i].in;
  }
}

// The significant digits and the power of ten of the first one, as a numeral spells them.
std::pair<std::string, int> digits_of(std::string numeral) {
  if (numeral.starts_with('-')) numeral.erase(0, 1);
  int exponent = 0;
  if (std::size_t e = numeral.find('e'); e != std::string::npos) {
    exponent = std::stoi(numeral.substr(e + 1));
    numeral.resize(e);
  }
  std::size_t point = numeral.find('.');
  if (point == std::string::npos) point = numeral.size();
  std::string digits = numeral.substr(0, point) + numeral.substr(std::min(point + 1, numeral.size()));
  int lead = static_cast<int>(point) - 1 + exponent;
  const std::size_t first = digits.find_first_not_of('0');
  lead -= static_cast<int>(first);
  digits.erase(0, first);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return {digits, lead};
}

// Numerals with few digits take a quicker way to their digits than the others: both must
// give the standard library's shortest digits.
TEST(StoreLoadJson, NumeralsHaveTheShortestDigits) {
  std::mt19937_64 random(20261216);
  std::vector<double> values = {0.1, 0.2, 0.3, 1.25, 100.25, 96.25, 1e-6, 1.5e-7, 123456789012345.6,
                                1125899906842623.0, 1125899906842625.0, 9007199254740993.0, 0.30000000000000004,
                                5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 4.35, 2.675, 1e22, 1e23};
  for (int i = 0; i < 20000; ++i) {
    // Decimals as people write them, and doubles of any bits.
    const double decimal = static_cast<double>(random() % 1'000'000'000) / std::pow(10.0, static_cast<int>(random() % 16));
    std::uint64_t bits = random();
    double any;
    std::memcpy(&any, &bits, sizeof any);
    values.push_back(decimal);
    if (std::isfinite(any)) values.push_back(any);
  }
  for (double v : values) {
    if (v == 0) continue;
    std::string ours;
    tovrik::append_shortest_numeral(ours, v);
    char text[64];
    const std::string reference(text, std::to_chars(text, text + sizeof text, v, std::chars_format::scientific).ptr);
    EXPECT_EQ(digits_of(ours), digits_of(reference)) << "value " << reference << " written " << ours;
  }
}

TEST(StoreLoadJson, NestingLimit) {
  auto nested = [](int depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
  };
  std::string objects127, objects128;
  for (int i = 0; i < 127; ++i) objects127 += "{\"a\":";
  objects127 += "1" + std::string(127, '}');
  objects128 = "[" + objects127 + "]";
  expect_all({
      {nested(127, '[', ']'), nested(127, '[', ']')},
      {objects127, objects127},
      {nested(128, '[', ']'), bad + "recursion limit exceeded at line 1 column 128"},
      {objects128, bad + "recursion limit exceeded at line 1 column 632"},
      {nested(5000, '[', ']'), bad + "recursion limit exceeded at line 1 column 128"},
  });
}

TEST(StoreLoadJson, ReaderFaults) {
  expect_all({
      {"", bad + "EOF while parsing a value at line 1 column 0"},
      {bom + bom, bad + "EOF while parsing a value at line 1 column 0"},
      {" \n ", bad + "EOF while parsing a value at line 2 column 1"},
      {"{}\n\nx", bad + "trailing characters at line 3 column 1"},
      {"[1] [2]", bad + "trailing characters at line 1 column 5"},
      {"\"a\" \"b\"", bad + "trailing characters at line 1 column 5"},
      {"{} \xE3\x80\x80", bad + "trailing characters at line 1 column 4"},
      {"{\"\xE3\x81\x82\": x}", bad + "expected value at line 1 column 7"},
      {"[1,]", bad + "trailing comma at line 1 column 4"},
      {"[1 2]", bad + "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", bad + "expected `:` at line 1 column 6"},
      {"{a:1}", bad + "key must be a string at line 1 column 2"},
      {"[\"abc", bad + "EOF while parsing a string at line 1 column 5"},
      {"[1,\n2", bad + "EOF while parsing a list at line 2 column 1"},
      {"{\"a\":1", bad + "EOF while parsing an object at line 1 column 6"},
      {"[01]", bad + "invalid number at line 1 column 3"},
      {"[1.]", bad + "invalid number at line 1 column 4"},
      {"[1e400]", bad + "number out of range at line 1 column 2"},
      {"[-1e999999999999999999999]", bad + "number out of range at line 1 column 2"},
      {"[tru]", bad + "expected ident at line 1 column 5"},
      {"[\"\\x\"]", bad + "invalid escape at line 1 column 4"},
      {"[\"\\ud800\"]", bad + "lone leading surrogate in hex escape at line 1 column 3"},
      {"[\"\\udc00\"]", bad + "lone trailing surrogate in hex escape at line 1 column 3"},
      {"[\"a\tb\"]", bad + "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
      {"[\xC2\xA0]", bad + "expected value at line 1 column 2"},
      {"\f1", bad + "expected value at line 1 column 1"},
      {"[NaN]", bad + "expected value at line 1 column 2"},
  });
}

TEST(StoreLoad, FirstStartAnswersTheShippedFiles) {
  TempFolder tmp;
  std::string dir = tmp / "data";
  auto loaded = tovrik::load_data_from(dir);
  ASSERT_TRUE(loaded) << loaded.error();
  ASSERT_EQ(loaded->courses.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(loaded->courses[i].file, tovrik::course_file_names[i]);
    const std::string json = text_of(*loaded, loaded->courses[i].course);
    // Sorted top-level keys: allowRetry comes first, timer last.
    EXPECT_TRUE(json.starts_with("{\"allowRetry\":true,\"id\":\"tovrik-")) << json.substr(0, 80);
    EXPECT_NE(json.find("\"schemaVersion\":1,\"timer\":{\"answerBonusSeconds\":5,\"limitSeconds\":15,\"mode\":\"normal\"},\"title\":"),
              std::string::npos);
    EXPECT_EQ(json.find('\n'), std::string::npos);
  }
  EXPECT_NE(text_of(*loaded, loaded->courses[0].course).find("{\"id\":\"001\",\"reading\":\"ようこそ\",\"segments\":"),
            std::string::npos);
  EXPECT_EQ(text_of(*loaded, loaded->course), text_of(*loaded, loaded->courses[0].course));
  EXPECT_TRUE(loaded->settingsText == tovrik::default_files[4].content);
  EXPECT_EQ(store_test::list_folder(dir).size(), 5u);

  std::string json = tovrik::to_json(*loaded);
  std::string head = "{\"course\":" + text_of(*loaded, loaded->course) + ",\"courses\":[{\"file\":\"list_type.json\",\"course\":";
  EXPECT_TRUE(json.starts_with(head));
  EXPECT_TRUE(json.ends_with("}],\"settingsText\":\"; 音量と出題の既定値。音量は0～2（0～200%）。\\n[audio]\\nbgm_volume=0.1\\n"
                             "effect_volume=1\\nkey_volume=2\\n\\n[game]\\ncourse_file=list_general.json\\n"
                             "study_mode=memorize\\nrandom=true\\nquestion_count=10\\n\"}"));
}

// The whole answer for a data folder holding these four course files and settings text.
std::string answer_for(const std::vector<std::string>& courses, const std::string& settings) {
  TempFolder tmp;
  std::string dir = tmp / "data";
  EXPECT_TRUE(tovrik::ensure_default_files(dir));
  for (std::size_t i = 0; i < 4; ++i) write_file(dir + "/" + std::string(tovrik::course_file_names[i]), courses[i]);
  write_file(dir + "/setting.ini", settings);
  auto loaded = tovrik::load_data_from(dir);
  return loaded ? tovrik::to_json(*loaded) : "ERROR: " + loaded.error();
}

TEST(StoreLoad, AnswerWrapsEntriesInItsOwnKeyOrder) {
  EXPECT_EQ(answer_for({"[1]", "{\"b\":2,\"a\":null}", "\"\\u00e9\"", "-0.0"},
                       "\xEF\xBB\xBF[game]\r\n\"q\"\\\t\x01\x7f"),
            "{\"course\":[1],\"courses\":[{\"file\":\"list_type.json\",\"course\":[1]},"
            "{\"file\":\"list_general.json\",\"course\":{\"a\":null,\"b\":2}},"
            "{\"file\":\"list_it.json\",\"course\":\"\xC3\xA9\"},"
            "{\"file\":\"list_semiconductor.json\",\"course\":-0.0}],"
            "\"settingsText\":\"\xEF\xBB\xBF[game]\\r\\n\\\"q\\\"\\\\\\t\\u0001\x7f\"}");
}

// The answer is sized from the files; a course whose numbers grow when written (1e19 is
// written in its 20 digits) outgrows that, also while the first course is copied.
TEST(StoreLoad, CoursesThatGrowWhenWrittenStayWhole) {
  std::string file = "[1e19", written = "[10000000000000000000";
  for (int i = 0; i < 3000; ++i) {
    file += ",1e19";
    written += ",10000000000000000000";
  }
  file += "]";
  written += "]";
  EXPECT_TRUE(answer_for({file, "[]", "[]", "[]"}, "") ==
              "{\"course\":" + written + ",\"courses\":[{\"file\":\"list_type.json\",\"course\":" + written +
                  "},{\"file\":\"list_general.json\",\"course\":[]},{\"file\":\"list_it.json\",\"course\":[]},"
                  "{\"file\":\"list_semiconductor.json\",\"course\":[]}],\"settingsText\":\"\"}");
}

TEST(StoreLoad, SettingsTextAndSizes) {
  TempFolder tmp;
  std::string dir = tmp / "data";
  ASSERT_TRUE(tovrik::ensure_default_files(dir));
  // The settings text is handed over unchecked and unchanged, byte order mark and all.
  std::string settings = "\xEF\xBB\xBF[Game]\r\nnot an entry";
  write_file(dir + "/setting.ini", settings);
  // A course of exactly 2 MiB (white space after the value is fine).
  std::string course = "{\"id\":\"x\"}";
  write_file(dir + "/list_general.json", course + std::string(2'097'152 - course.size(), '\n'));
  auto loaded = tovrik::load_data_from(dir);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->settingsText, settings);
  EXPECT_EQ(text_of(*loaded, loaded->courses[1].course), course);

  write_file(dir + "/list_general.json", course + std::string(2'097'153 - course.size(), '\n'));
  loaded = tovrik::load_data_from(dir);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), dir + "/list_general.jsonのファイル形式・サイズが不正です");

  std::filesystem::remove(dir + "/list_general.json");
  write_file(dir + "/setting.ini", std::string(65'537, ';'));
  loaded = tovrik::load_data_from(dir);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), dir + "/setting.iniのファイル形式・サイズが不正です");
}

TEST(StoreLoad, FirstFaultInFileOrderWins) {
  TempFolder tmp;
  std::string dir = tmp / "data";
  ASSERT_TRUE(tovrik::ensure_default_files(dir));
  write_file(dir + "/list_it.json", "{");
  write_file(dir + "/setting.ini", "\xff");
  auto loaded = tovrik::load_data_from(dir);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "data/list_it.jsonが不正です: EOF while parsing an object at line 1 column 1");

  // A broken first file is reported before any other is read: the folder in place of
  // "list_general.json" would fail otherwise.
  write_file(dir + "/list_type.json", "[1] x");
  std::filesystem::remove(dir + "/list_general.json");
  std::filesystem::create_directory(dir + "/list_general.json");
  loaded = tovrik::load_data_from(dir);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "data/list_type.jsonが不正です: trailing characters at line 1 column 5");

  write_file(dir + "/list_type.json", "[]");
  loaded = tovrik::load_data_from(dir);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), dir + "/list_general.jsonのファイル形式・サイズが不正です");

  std::filesystem::remove(dir + "/list_general.json");
  std::filesystem::remove(dir + "/list_it.json");
  loaded = tovrik::load_data_from(dir);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), dir + "/setting.iniを読めません: stream did not contain valid UTF-8");
}

// Bytes that are not UTF-8 fail the read of the file, whatever the JSON around them.
TEST(StoreLoad, CourseThatIsNotUtf8FailsItsRead) {
  TempFolder tmp;
  std::string dir = tmp / "data";
  ASSERT_TRUE(tovrik::ensure_default_files(dir));
  for (const std::string& text : std::vector<std::string>{"[\"\xff\"]", "[1] \xc3", "{\xff", "[18446744073709551616,\"\xe3\x81\"]",
                                 bom + "\"\xed\xa0\x80\""}) {
    write_file(dir + "/list_general.json", text);
    auto loaded = tovrik::load_data_from(dir);
    ASSERT_FALSE(loaded) << text;
    EXPECT_EQ(loaded.error(), dir + "/list_general.jsonを読めません: stream did not contain valid UTF-8") << text;
  }
}

TEST(StoreLoad, FifoInPlaceOfACourseFailsWithoutBlocking) {
  TempFolder tmp;
  std::string dir = tmp / "data";
  ASSERT_TRUE(tovrik::ensure_default_files(dir));
  std::filesystem::remove(dir + "/list_general.json");
  ASSERT_EQ(::mkfifo((dir + "/list_general.json").c_str(), 0644), 0);
  std::string answer = store_test::in_child(store_test::watchdog(10), [&] {
    auto loaded = tovrik::load_data_from(dir);
    return loaded ? std::string("loaded") : loaded.error();
  });
  EXPECT_EQ(answer, dir + "/list_general.jsonのファイル形式・サイズが不正です");
}

TEST(StoreLoad, FileNamedDataFailsTheLoad) {
  TempFolder tmp;
  write_file(tmp / "data", "");
  auto loaded = tovrik::load_data_from(tmp / "data");
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "dataフォルダを作成できません: File exists (os error 17)");
}

}  // namespace
