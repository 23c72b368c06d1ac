// The commands as the program runs them: from a copy of this test executable in a
// temporary folder, so that the data folder is the one beside that copy.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "store.h"
#include "store_test_support.h"

namespace {

using store_test::TempFolder;
using store_test::list_folder;
using store_test::read_file;
using store_test::write_file;

std::string answer_of(const std::expected<void, std::string>& result) {
  return result ? std::string("ok") : result.error();
}

// The child's side: started with TOVRIK_STORE_CHILD set, it runs the named scenario before
// the tests would start, writes its answer to TOVRIK_STORE_CHILD_OUT and ends.
std::string run_child_scenario(const std::string& mode) {
  if (mode == "dir") {
    auto dir = tovrik::data_dir();
    return dir ? *dir : "ERROR: " + dir.error();
  }
  if (mode == "load") {
    auto loaded = tovrik::typing_load_data();
    return loaded ? tovrik::to_json(*loaded) : "ERROR: " + loaded.error();
  }
  if (mode == "save-numbering") {
    auto dir = tovrik::data_dir();
    if (!dir) return "ERROR: " + dir.error();
    std::string stem = *dir + "/setting.ini.tmp-" + std::to_string(::getpid()) + "-";
    std::string lines;
    // A refused text uses up no number: the first save that writes gets 0.
    lines += answer_of(tovrik::typing_save_settings("bad")) + "\n";
    lines += answer_of(tovrik::typing_save_settings("[game]\nrandom=true\n")) + "\n";
    // Number 1 is taken by a folder (the clean-up cannot delete it), number 3 by a stale
    // file (which the clean-up deletes); the saves after them use the next numbers.
    std::filesystem::create_directory(stem + "1");
    write_file(stem + "3", "stale");
    lines += answer_of(tovrik::typing_save_settings("[game]\nrandom=false\n")) + "\n";
    lines += answer_of(tovrik::typing_save_settings("[game]\nquestion_count=2\n")) + "\n";
    lines += answer_of(tovrik::typing_save_settings("[game]\nquestion_count=3\n")) + "\n";
    lines += answer_of(tovrik::typing_save_settings("[game]\nquestion_count=4\n")) + "\n";
    lines += "pid " + std::to_string(::getpid()) + "\n";
    return lines;
  }
  if (mode == "load-past-stale-part-files") {
    // Files that a killed process of the same id may have left where this one writes.
    auto dir = tovrik::data_dir();
    if (!dir) return "ERROR: " + dir.error();
    std::filesystem::create_directory(*dir);
    for (int number = 0; number < 10; ++number) {
      write_file(*dir + "/list_type.json.part-" + std::to_string(::getpid()) + "-" + std::to_string(number), "stale");
    }
    auto loaded = tovrik::typing_load_data();
    return loaded ? "ok pid " + std::to_string(::getpid()) : "ERROR: " + loaded.error();
  }
  return "unknown mode " + mode;
}

struct ChildMode {
  ChildMode() {
    const char* mode = std::getenv("TOVRIK_STORE_CHILD");
    const char* out = std::getenv("TOVRIK_STORE_CHILD_OUT");
    if (mode == nullptr || out == nullptr) return;
    write_file(out, run_child_scenario(mode));
    std::_Exit(0);
  }
} child_mode;

TEST(StoreCommands, DataFolderIsBesideTheExecutable) {
  TempFolder tmp;
  EXPECT_EQ(store_test::run_copy(tmp.path(), "dir"), tmp / "data");
  // Worked out from the executable, not from the working folder.
  std::filesystem::create_directory(tmp / "bin");
  EXPECT_EQ(store_test::run_copy(tmp / "bin", "dir"), tmp / "bin/data");
}

TEST(StoreCommands, FirstLoadCreatesTheDataFolder) {
  TempFolder tmp;
  std::string answer = store_test::run_copy(tmp.path(), "load");
  ASSERT_TRUE(answer.starts_with("{\"course\":{\"allowRetry\":true,\"id\":\"tovrik-selvra\"")) << answer.substr(0, 200);
  EXPECT_NE(answer.find(",\"courses\":[{\"file\":\"list_type.json\",\"course\":{"), std::string::npos);
  EXPECT_NE(answer.find("{\"file\":\"list_semiconductor.json\",\"course\":{"), std::string::npos);
  EXPECT_TRUE(answer.ends_with("question_count=10\\n\"}"));
  EXPECT_EQ(list_folder(tmp / "data").size(), 5u);
  // A second start writes nothing and answers the same.
  write_file(tmp / "data/setting.ini", "[game]\r\n");
  std::string again = store_test::run_copy(tmp.path(), "load");
  EXPECT_TRUE(again.ends_with(",\"settingsText\":\"[game]\\r\\n\"}")) << again.substr(again.size() - 80);
}

TEST(StoreCommands, TemporaryFilesAreNumberedPerProcess) {
  TempFolder tmp;
  std::string answer = store_test::run_copy(tmp.path(), "save-numbering");
  std::string pid = answer.substr(answer.rfind("pid ") + 4);
  pid.pop_back();
  EXPECT_EQ(answer.substr(0, answer.rfind("pid ")),
            "setting.iniはkey=valueの形式で指定してください\n"
            "ok\n"
            "設定の一時ファイルを作成できません: File exists (os error 17)\n"
            "ok\n"
            "設定の一時ファイルを作成できません: File exists (os error 17)\n"
            "ok\n");
  std::string dir = tmp / "data";
  EXPECT_EQ(read_file(dir + "/setting.ini"), "[game]\nquestion_count=4\n");
  // Only the folder that stood in the way of number 1 is left.
  std::vector<std::string> names = list_folder(dir);
  EXPECT_EQ(names, (std::vector<std::string>{"list_general.json", "list_it.json", "list_semiconductor.json",
                                             "list_type.json", "setting.ini", "setting.ini.tmp-" + pid + "-1"}));
}

TEST(StoreCommands, StalePartFilesAreLeftAndPassedOver) {
  TempFolder tmp;
  std::string answer = store_test::run_copy(tmp.path(), "load-past-stale-part-files");
  ASSERT_TRUE(answer.starts_with("ok pid ")) << answer;
  const std::string stem = "list_type.json.part-" + answer.substr(7) + "-";
  std::vector<std::string> names = list_folder(tmp / "data");
  EXPECT_EQ(names.size(), 15u);
  for (const auto& file : tovrik::default_files) {
    EXPECT_TRUE(read_file(tmp / "data/" + std::string(file.name)) == file.content) << file.name;
  }
  for (int number = 0; number < 10; ++number) {
    EXPECT_EQ(read_file(tmp / "data/" + stem + std::to_string(number)), "stale") << stem << number;
  }
}

}  // namespace
