// The data folder's default files and the limited text reads.
#include <gtest/gtest.h>

#include "store.h"
#include "store_test_support.h"

namespace {

using store_test::TempFolder;
using store_test::read_file;
using store_test::write_file;

const std::vector<std::string> five_files = {"list_general.json", "list_it.json",
                                             "list_semiconductor.json", "list_type.json",
                                             "setting.ini"};

TEST(StoreDefaultFiles, TableMatchesThePagesCopies) {
  ASSERT_EQ(tovrik::default_files.size(), 5u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(tovrik::default_files[i].name, tovrik::course_file_names[i]);
  }
  EXPECT_EQ(tovrik::default_files[4].name, "setting.ini");
  for (const auto& file : tovrik::default_files) {
    std::string page_copy = read_file(std::string(TOVRIK_DIST_DIR) + "/data/" + std::string(file.name));
    EXPECT_FALSE(page_copy.empty()) << file.name;
    EXPECT_TRUE(file.content == page_copy) << file.name << " differs from dist/data";
  }
  EXPECT_TRUE(tovrik::validate_settings_text(tovrik::default_files[4].content));
}

TEST(StoreDefaultFiles, FirstRunCreatesFolderAndFilesThenWritesNothing) {
  TempFolder tmp;
  std::string dir = tmp / "a/b/data";
  ASSERT_TRUE(tovrik::ensure_default_files(dir));
  EXPECT_EQ(store_test::list_folder(dir), five_files);
  for (const auto& file : tovrik::default_files) {
    EXPECT_TRUE(read_file(dir + "/" + std::string(file.name)) == file.content) << file.name;
  }
  // Changed, emptied and broken files are the user's and stay as they are.
  write_file(dir + "/list_type.json", "");
  write_file(dir + "/setting.ini", "[game]\nbroken");
  ASSERT_TRUE(tovrik::ensure_default_files(dir));
  EXPECT_EQ(read_file(dir + "/list_type.json"), "");
  EXPECT_EQ(read_file(dir + "/setting.ini"), "[game]\nbroken");
  // A deleted file comes back.
  std::filesystem::remove(dir + "/list_it.json");
  ASSERT_TRUE(tovrik::ensure_default_files(dir));
  EXPECT_TRUE(read_file(dir + "/list_it.json") == tovrik::default_files[2].content);
}

TEST(StoreDefaultFiles, FileNamedDataBlocksTheFolder) {
  TempFolder tmp;
  write_file(tmp / "data", "not a folder");
  auto result = tovrik::ensure_default_files(tmp / "data");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "dataフォルダを作成できません: File exists (os error 17)");
}

TEST(StoreDefaultFiles, UnwritableFolderNamesTheFirstFile) {
  TempFolder tmp;
  std::string dir = tmp / "data";
  std::filesystem::create_directory(dir);
  store_test::make_read_only(dir);
  std::string answer = store_test::in_child(store_test::drop_rights, [&] {
    auto result = tovrik::ensure_default_files(dir);
    return result ? std::string("ok") : result.error();
  });
  EXPECT_EQ(answer, "list_type.jsonを配置できません: Permission denied (os error 13)");
  EXPECT_TRUE(store_test::list_folder(dir).empty());
}

TEST(StoreReadText, SizeLimitBoundaries) {
  TempFolder tmp;
  struct Row {
    std::string name;
    std::size_t size;
    std::uint64_t limit;
    bool readable;
  };
  for (const Row& row : std::vector<Row>{{"empty", 0, 65'536, true},
                                         {"at-limit", 65'536, 65'536, true},
                                         {"over-limit", 65'537, 65'536, false},
                                         {"course-at-limit", 2'097'152, 2'097'152, true},
                                         {"course-over-limit", 2'097'153, 2'097'152, false}}) {
    std::string path = tmp / row.name;
    write_file(path, std::string(row.size, 'a'));
    auto text = tovrik::read_text_limited(path, row.limit);
    if (row.readable) {
      ASSERT_TRUE(text) << row.name << ": " << text.error();
      EXPECT_EQ(text->size(), row.size) << row.name;
    } else {
      ASSERT_FALSE(text) << row.name;
      EXPECT_EQ(text.error(), path + "のファイル形式・サイズが不正です") << row.name;
    }
  }
}

TEST(StoreReadText, KeepsTheTextAsItIs) {
  TempFolder tmp;
  std::string text = "\xEF\xBB\xBF[game]\r\nrandom=true\r\nno final line end \xE3\x80\x80";
  write_file(tmp / "a.ini", text);
  std::filesystem::create_symlink(tmp / "a.ini", tmp / "link.ini");
  for (std::string name : {"a.ini", "link.ini"}) {
    auto read = tovrik::read_text_limited(tmp / name, 65'536);
    ASSERT_TRUE(read) << name << ": " << read.error();
    EXPECT_EQ(*read, text) << name;
  }
}

TEST(StoreReadText, Failures) {
  TempFolder tmp;
  std::filesystem::create_directory(tmp / "folder");
  write_file(tmp / "sjis.json", "\"\x93\xfa\x96\x7b\"");  // 日本 in Shift_JIS
  std::filesystem::create_symlink(tmp / "gone", tmp / "dangling");
  struct Row {
    std::string name;
    std::string message_tail;
  };
  for (const Row& row : std::vector<Row>{
           {"missing", "を読めません: No such file or directory (os error 2)"},
           {"dangling", "を読めません: No such file or directory (os error 2)"},
           {"folder", "のファイル形式・サイズが不正です"},
           {"sjis.json", "を読めません: stream did not contain valid UTF-8"}}) {
    auto read = tovrik::read_text_limited(tmp / row.name, 65'536);
    ASSERT_FALSE(read) << row.name;
    EXPECT_EQ(read.error(), (tmp / row.name) + row.message_tail) << row.name;
  }
}

// Only regular files are read: a FIFO would block the open (and with it the window) for
// ever, and a device has no length to check. Each read runs in a child with a watchdog.
TEST(StoreReadText, RefusesWhatIsNoRegularFile) {
  TempFolder tmp;
  ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0644), 0);
  std::filesystem::create_symlink(tmp / "fifo", tmp / "link-to-fifo");
  std::filesystem::create_symlink("/dev/zero", tmp / "link-to-zero");
  std::filesystem::create_symlink("/dev/null", tmp / "link-to-null");
  for (std::string name : {"fifo", "link-to-fifo", "link-to-zero", "link-to-null"}) {
    std::string answer = store_test::in_child(store_test::watchdog(10), [&] {
      auto read = tovrik::read_text_limited(tmp / name, 65'536);
      return read ? "read " + std::to_string(read->size()) + " bytes" : read.error();
    });
    EXPECT_EQ(answer, (tmp / name) + "のファイル形式・サイズが不正です") << name;
  }
}

}  // namespace
