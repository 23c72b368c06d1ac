// Default files on a disk that takes them only in part. A child process whose writes are
// cut at a file-size limit stands for a full disk; one that the limit ends in the midst of
// a write, for a kill. System calls refused in the child stand for file systems without
// hard links (FAT, exFAT) or without a rename that keeps an existing name.
#include <gtest/gtest.h>

#include <sys/syscall.h>

#include <cerrno>

#include "new_file.h"
#include "store.h"
#include "store_test_support.h"

namespace {

using store_test::TempFolder;
using store_test::list_folder;
using store_test::read_file;
using store_test::write_file;

enum class Disk { plain, no_hard_links, no_hard_links_nor_noreplace_rename };

std::string name_of(Disk disk) {
  switch (disk) {
    case Disk::plain: return "plain disk";
    case Disk::no_hard_links: return "disk without hard links";
    case Disk::no_hard_links_nor_noreplace_rename: return "disk without hard links or no-replace rename";
  }
  return "?";
}

constexpr Disk all_disks[] = {Disk::plain, Disk::no_hard_links, Disk::no_hard_links_nor_noreplace_rename};

bool refuse_what_the_disk_lacks(Disk disk) {
  switch (disk) {
    case Disk::plain: return true;
    case Disk::no_hard_links:
      return store_test::refuse_system_calls({{__NR_link, EPERM}, {__NR_linkat, EPERM}});
    case Disk::no_hard_links_nor_noreplace_rename:
      return store_test::refuse_system_calls({{__NR_link, EPERM}, {__NR_linkat, EPERM}, {__NR_renameat2, EINVAL}});
  }
  return false;
}

// Runs `body` in a child on `disk`, with writes cut at `limit` bytes per file (or the child
// ended at the limit when `killed`), and answers what it returned.
std::string on_disk(Disk disk, rlim_t limit, bool killed, const std::function<std::string()>& body) {
  return store_test::in_child([&] { store_test::limit_file_size(limit, killed); }, [&]() -> std::string {
    if (!refuse_what_the_disk_lacks(disk)) return "<system call filter refused>";
    return body();
  });
}

std::string on_disk(Disk disk, const std::function<std::string()>& body) {
  return on_disk(disk, RLIM_INFINITY, false, body);
}

std::string load_answer(const std::string& dir) {
  auto loaded = tovrik::load_data_from(dir);
  return loaded ? tovrik::to_json(*loaded) : "ERROR: " + loaded.error();
}

std::string save_answer(const std::string& dir, const std::string& text) {
  auto saved = tovrik::save_settings_to(dir, text);
  return saved ? std::string("ok") : saved.error();
}

// The answer of a first load, from a folder of its own.
std::string first_load_answer() {
  TempFolder tmp;
  return load_answer(tmp / "data");
}

const tovrik::DefaultFile* default_named(const std::string& name) {
  for (const auto& file : tovrik::default_files) {
    if (file.name == name) return &file;
  }
  return nullptr;
}

// What the data folder holds besides `expected` whole default files, one line for each
// fault: a missing file, a cut or changed one with its size, any other entry. A file left
// by a writer that was killed, named after its default file and ".part-", is allowed
// where `strays_allowed`.
std::string faults_in(const std::string& dir, const std::vector<std::string>& expected, bool strays_allowed) {
  std::string faults;
  std::vector<std::string> names = list_folder(dir);
  for (const std::string& name : expected) {
    if (std::find(names.begin(), names.end(), name) == names.end()) faults += name + " is missing\n";
  }
  for (const std::string& name : names) {
    const tovrik::DefaultFile* file = default_named(name);
    if (file == nullptr) {
      auto stray = [&](const tovrik::DefaultFile& f) { return name.starts_with(std::string(f.name) + ".part-"); };
      if (!strays_allowed || std::none_of(tovrik::default_files.begin(), tovrik::default_files.end(), stray)) {
        faults += name + " should not be there\n";
      }
      continue;
    }
    if (std::find(expected.begin(), expected.end(), name) == expected.end()) faults += name + " should not be there yet\n";
    std::string bytes = read_file(dir + "/" + name);
    if (bytes != file->content) {
      faults += name + " holds " + std::to_string(bytes.size()) + " bytes, not its " +
                std::to_string(file->content.size()) + "-byte default\n";
    }
  }
  return faults;
}

std::vector<std::string> all_default_names() {
  std::vector<std::string> names;
  for (const auto& file : tovrik::default_files) names.emplace_back(file.name);
  return names;
}

// The default files in front of `name`, in table order.
std::vector<std::string> defaults_before(const std::string& name) {
  std::vector<std::string> names;
  for (const auto& file : tovrik::default_files) {
    if (file.name == name) break;
    names.emplace_back(file.name);
  }
  return names;
}

std::string outcome(const std::expected<tovrik::NewFile, int>& placed) {
  if (!placed) return "errno " + std::to_string(placed.error());
  return *placed == tovrik::NewFile::existed ? "existed" : "placed";
}

std::string cut_message(const std::string& name) {
  return name + "を配置できません: File too large (os error 27)";
}

const std::string killed_answer = "<child ended by signal " + std::to_string(SIGXFSZ) + ">";

TEST(StoreShortDisk, FirstStartLeavesNoCutDefaultAndTheNextLoadAnswers) {
  struct Row {
    Disk disk;
    rlim_t limit;
    bool killed;
    std::string cut;  // the default file the limit cuts
  };
  const std::string reference = first_load_answer();
  ASSERT_TRUE(reference.starts_with("{\"course\":")) << reference.substr(0, 200);
  // list_type.json has 17,532 bytes, list_it.json 18,180 and list_semiconductor.json 18,311.
  for (const Row& row : std::vector<Row>{
           {Disk::plain, 0, false, "list_type.json"},
           {Disk::plain, 100, false, "list_type.json"},
           {Disk::plain, 8192, false, "list_type.json"},
           {Disk::plain, 18'000, false, "list_it.json"},
           {Disk::plain, 18'200, false, "list_semiconductor.json"},
           {Disk::plain, 0, true, "list_type.json"},
           {Disk::plain, 8192, true, "list_type.json"},
           {Disk::plain, 18'200, true, "list_semiconductor.json"},
           {Disk::no_hard_links, 8192, false, "list_type.json"},
           {Disk::no_hard_links, 18'200, false, "list_semiconductor.json"},
           {Disk::no_hard_links, 8192, true, "list_type.json"},
           {Disk::no_hard_links_nor_noreplace_rename, 0, false, "list_type.json"},
           {Disk::no_hard_links_nor_noreplace_rename, 8192, false, "list_type.json"},
           {Disk::no_hard_links_nor_noreplace_rename, 18'200, false, "list_semiconductor.json"}}) {
    const std::string what = name_of(row.disk) + ", writes cut at " + std::to_string(row.limit) + " bytes" +
                             (row.killed ? ", killed there" : "");
    TempFolder tmp;
    const std::string dir = tmp / "data";
    EXPECT_EQ(on_disk(row.disk, row.limit, row.killed, [&] { return load_answer(dir); }),
              row.killed ? killed_answer : "ERROR: " + cut_message(row.cut))
        << what;
    // The files in front of the cut one are whole; it and those behind it are not there.
    EXPECT_EQ(faults_in(dir, defaults_before(row.cut), row.killed), "") << what << ", after the first start";

    const std::string again = on_disk(row.disk, [&] { return load_answer(dir); });
    EXPECT_TRUE(again == reference) << what << ", the next load answers " << again.substr(0, 200);
    EXPECT_EQ(faults_in(dir, all_default_names(), row.killed), "") << what << ", after the next load";
  }
}

TEST(StoreShortDisk, SaveRewritesADeletedCourseFileWholeOrNotAtAll) {
  for (Disk disk : all_disks) {
    TempFolder tmp;
    const std::string dir = tmp / "data";
    ASSERT_TRUE(tovrik::ensure_default_files(dir));
    std::filesystem::remove(dir + "/list_it.json");
    EXPECT_EQ(on_disk(disk, 8192, false, [&] { return save_answer(dir, "[game]\nrandom=false\n"); }),
              cut_message("list_it.json"))
        << name_of(disk);
    std::vector<std::string> rest = all_default_names();
    rest.erase(std::find(rest.begin(), rest.end(), "list_it.json"));
    EXPECT_EQ(faults_in(dir, rest, false), "") << name_of(disk) << ", after the save on a short disk";

    EXPECT_EQ(on_disk(disk, [&] { return save_answer(dir, "[game]\nrandom=false\n"); }), "ok") << name_of(disk);
    EXPECT_EQ(read_file(dir + "/setting.ini"), "[game]\nrandom=false\n") << name_of(disk);
    EXPECT_TRUE(read_file(dir + "/list_it.json") == tovrik::default_files[2].content) << name_of(disk);
    std::vector<std::string> five = all_default_names();
    std::sort(five.begin(), five.end());
    EXPECT_EQ(list_folder(dir), five) << name_of(disk);
  }
}

TEST(StoreShortDisk, PlayersFilesUnderDefaultNamesStayAsTheyAre) {
  const std::string general(tovrik::default_files[1].content);
  const std::string title = "一般単語50問";
  ASSERT_NE(general.find(title), std::string::npos);
  const std::string changed = std::string(general).replace(general.find(title), title.size(), "私の単語");
  for (Disk disk : all_disks) {
    TempFolder tmp;
    const std::string dir = tmp / "data";
    std::filesystem::create_directory(dir);
    write_file(dir + "/list_general.json", changed);
    write_file(dir + "/setting.ini", "");
    auto untouched = [&](const std::string& when) {
      EXPECT_TRUE(read_file(dir + "/list_general.json") == changed) << name_of(disk) << ", " << when;
      EXPECT_EQ(read_file(dir + "/setting.ini"), "") << name_of(disk) << ", " << when;
    };

    EXPECT_EQ(on_disk(disk, 18'000, false, [&] { return load_answer(dir); }), "ERROR: " + cut_message("list_it.json"))
        << name_of(disk);
    untouched("after a first start on a short disk");
    const std::string answer = on_disk(disk, [&] { return load_answer(dir); });
    EXPECT_NE(answer.find("私の単語"), std::string::npos) << name_of(disk) << ": " << answer.substr(0, 200);
    EXPECT_TRUE(answer.ends_with(",\"settingsText\":\"\"}")) << name_of(disk);
    untouched("after the next load");
    std::filesystem::remove(dir + "/list_it.json");
    EXPECT_EQ(on_disk(disk, 8192, false, [&] { return save_answer(dir, "[game]\n"); }), cut_message("list_it.json"))
        << name_of(disk);
    untouched("after a save on a short disk");
  }
}

// The name is free when the placing begins and taken before it ends: what took it stays.
TEST(StoreNewFile, NameTakenMeanwhileIsLeftAsItIs) {
  for (Disk disk : all_disks) {
    TempFolder tmp;
    write_file(tmp / "file", "the player's");
    std::filesystem::create_symlink(tmp / "nowhere", tmp / "link");
    std::string answer = on_disk(disk, [&] {
      std::string lines;
      for (std::string name : {"file", "link"}) {
        lines += name + ": " + outcome(tovrik::place_new_file(tmp / name, "new")) + "\n";
      }
      return lines;
    });
    EXPECT_EQ(answer, "file: existed\nlink: existed\n") << name_of(disk);
    EXPECT_EQ(read_file(tmp / "file"), "the player's") << name_of(disk);
    EXPECT_EQ(std::filesystem::read_symlink(tmp / "link"), tmp / "nowhere") << name_of(disk);
    EXPECT_EQ(list_folder(tmp.path()), (std::vector<std::string>{"file", "link"})) << name_of(disk);
  }
}

// Where neither a hard link nor a no-replace rename can take the name, the content is
// written in place; a write cut short takes the file away again.
TEST(StoreNewFile, WriteInPlaceRemovesACutFile) {
  TempFolder tmp;
  write_file(tmp / "taken", "the player's");
  std::string answer = on_disk(Disk::plain, 100, false, [&] {
    std::string lines;
    for (std::string name : {"cut", "taken"}) {
      lines += name + ": " + outcome(tovrik::write_new_file_in_place(tmp / name, std::string(1000, 'x'))) + "\n";
    }
    return lines;
  });
  EXPECT_EQ(answer, "cut: errno " + std::to_string(EFBIG) + "\ntaken: existed\n");
  EXPECT_EQ(list_folder(tmp.path()), std::vector<std::string>{"taken"});
  EXPECT_EQ(read_file(tmp / "taken"), "the player's");
}

}  // namespace
