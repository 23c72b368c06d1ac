// The save command on a data folder.
#include <gtest/gtest.h>

#include "store.h"
#include "store_test_support.h"

namespace {

using store_test::TempFolder;
using store_test::list_folder;
using store_test::read_file;
using store_test::write_file;

const std::vector<std::string> five_files = {"list_general.json", "list_it.json",
                                             "list_semiconductor.json", "list_type.json",
                                             "setting.ini"};

std::string save(const std::string& dir, const std::string& text) {
  auto result = tovrik::save_settings_to(dir, text);
  return result ? std::string("ok") : result.error();
}

TEST(StoreSave, WritesTheTextByteForByte) {
  TempFolder tmp;
  std::string dir = tmp / "data";
  for (std::string text : {std::string("\xEF\xBB\xBF[game]\r\nrandom=false\r\n"),
                           std::string("[audio]\nkey_volume=0.5"), std::string()}) {
    ASSERT_EQ(save(dir, text), "ok") << text;
    EXPECT_EQ(read_file(dir + "/setting.ini"), text);
    EXPECT_EQ(list_folder(dir), five_files);
    // The load answers the saved text unchanged.
    auto loaded = tovrik::load_data_from(dir);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->settingsText, text);
  }
}

TEST(StoreSave, RefusedTextTouchesNothing) {
  TempFolder tmp;
  std::string dir = tmp / "data";
  EXPECT_EQ(save(dir, "[game]\nrandom=maybe"), "setting.iniの値が不正です: game.random");
  EXPECT_FALSE(std::filesystem::exists(dir));

  ASSERT_TRUE(tovrik::ensure_default_files(dir));
  std::filesystem::remove(dir + "/list_it.json");
  EXPECT_EQ(save(dir, std::string(65'537, '\n')), "setting.iniのファイル形式・サイズが不正です");
  EXPECT_EQ(list_folder(dir).size(), 4u);
}

TEST(StoreSave, DeletedSettingsFileIsReplacedAtOnce) {
  TempFolder tmp;
  std::string dir = tmp / "data";
  ASSERT_TRUE(tovrik::ensure_default_files(dir));
  std::filesystem::remove(dir + "/setting.ini");
  ASSERT_EQ(save(dir, "[game]\nquestion_count=7\n"), "ok");
  EXPECT_EQ(read_file(dir + "/setting.ini"), "[game]\nquestion_count=7\n");
  EXPECT_EQ(list_folder(dir), five_files);
}

TEST(StoreSave, FileNamedDataFailsAPassingSave) {
  TempFolder tmp;
  write_file(tmp / "data", "");
  EXPECT_EQ(save(tmp / "data", ""), "dataフォルダを作成できません: File exists (os error 17)");
  EXPECT_EQ(save(tmp / "data", "x"), "setting.iniはkey=valueの形式で指定してください");
}

TEST(StoreSave, UnwritableFolderFailsWithTheTemporaryFileMessage) {
  TempFolder tmp;
  std::string dir = tmp / "data";
  ASSERT_TRUE(tovrik::ensure_default_files(dir));
  store_test::make_read_only(dir);
  std::string answer = store_test::in_child(store_test::drop_rights, [&] { return save(dir, "[game]\n"); });
  EXPECT_EQ(answer, "設定の一時ファイルを作成できません: Permission denied (os error 13)");
  EXPECT_EQ(read_file(dir + "/setting.ini"), std::string(tovrik::default_files[4].content));
  EXPECT_EQ(list_folder(dir), five_files);
}

TEST(StoreSave, FailedWriteRemovesTheTemporaryFile) {
  TempFolder tmp;
  std::string dir = tmp / "data";
  ASSERT_TRUE(tovrik::ensure_default_files(dir));
  std::string text = std::string(60'000, ';') + "\n";
  std::string answer = store_test::in_child([] { store_test::limit_file_size(1000); },
                                            [&] { return save(dir, text); });
  EXPECT_EQ(answer, "設定を書き込めません: File too large (os error 27)");
  EXPECT_EQ(read_file(dir + "/setting.ini"), std::string(tovrik::default_files[4].content));
  EXPECT_EQ(list_folder(dir), five_files);
}

// A process ended in the midst of writing its temporary file leaves that file, and the
// old settings whole.
TEST(StoreSave, KilledSaveLeavesTheOldFile) {
  TempFolder tmp;
  std::string dir = tmp / "data";
  ASSERT_TRUE(tovrik::ensure_default_files(dir));
  std::string text = std::string(60'000, ';') + "\n";
  std::string answer = store_test::in_child([] { store_test::limit_file_size(1000, true); },
                                            [&] { return save(dir, text); });
  EXPECT_EQ(answer, "<child ended by signal " + std::to_string(SIGXFSZ) + ">");
  EXPECT_EQ(read_file(dir + "/setting.ini"), std::string(tovrik::default_files[4].content));
  std::vector<std::string> names = list_folder(dir);
  ASSERT_EQ(names.size(), 6u);
  EXPECT_TRUE(names[5].starts_with("setting.ini.tmp-")) << names[5];
  EXPECT_EQ(save(dir, "[game]\n"), "ok");
  EXPECT_EQ(read_file(dir + "/setting.ini"), "[game]\n");
}

TEST(StoreSave, FailedRenameRemovesTheTemporaryFile) {
  TempFolder tmp;
  std::string dir = tmp / "data";
  // A settings "file" that cannot be replaced: a folder with something in it.
  std::filesystem::create_directories(dir + "/setting.ini");
  write_file(dir + "/setting.ini/keep", "old");
  ASSERT_TRUE(tovrik::ensure_default_files(dir));
  EXPECT_EQ(save(dir, "[game]\n"), "設定を保存できません: Is a directory (os error 21)");
  EXPECT_EQ(list_folder(dir), five_files);
  EXPECT_EQ(read_file(dir + "/setting.ini/keep"), "old");
}

}  // namespace
