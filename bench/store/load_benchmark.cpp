// Times the load command's work (load_data_from and to_json, as the dispatcher runs them)
// on four course files of 2 MiB and a setting.ini of 64 KiB, Node doing the same work on
// the same files, and simdjson's bare parse of the four course texts, the floor of any
// reader built on it. Prints the median and the best round of each side by side, and
// for the rounds in this process the page faults of the median round: where fresh
// memory is dear, as in some virtual machines, they weigh more than the parse.
//
//   store_load_bench [rounds]      (30 by default)
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "store.h"

namespace {

// A course of the shipped shape, grown to exactly `size` bytes.
std::string make_course(std::size_t size, int variant) {
  std::string text = "{\n  \"schemaVersion\": 1,\n  \"id\": \"bench-" + std::to_string(variant) +
                     "\",\n  \"version\": \"1.0.0\",\n  \"title\": \"半導体用語と解説\",\n"
                     "  \"timer\": {\"limitSeconds\": 15, \"mode\": \"normal\", \"answerBonusSeconds\": 5},\n"
                     "  \"allowRetry\": true,\n  \"random\": false,\n  \"lessons\": [\n";
  const std::string tail = "\n  ]\n}\n";
  for (int n = 1;; ++n) {
    char id[16];
    std::snprintf(id, sizeof id, "%06d", n);
    std::string lesson = std::string(n == 1 ? "" : ",\n") + "    {\"id\": \"" + id +
                         "\", \"target\": \"半導体\", \"reading\": \"はんどうたい\", "
                         "\"detail\": \"電子や正孔の数を調節し、導体と絶縁体の間の性質を利用する材料です。"
                         "温度・光・不純物・電界で特性が変わります。抵抗率ρは導電率σの逆数で、ρ＝1/σです。\", "
                         "\"segments\": [{\"target\": \"半導\", \"reading\": \"はんどう\"}, "
                         "{\"target\": \"体\", \"reading\": \"たい\"}], \"weight\": " +
                         std::to_string(n % 97) + ".25}";
    if (text.size() + lesson.size() + tail.size() > size) break;
    text += lesson;
  }
  text += tail;
  text.insert(text.size() - 1, size - text.size(), ' ');  // blanks after the value are fine
  return text;
}

std::string make_settings(std::size_t size) {
  std::string text(tovrik::default_files[4].content);
  while (text.size() + 64 <= size) text += "; " + std::string(61, 'x') + "\n";
  text += "; " + std::string(size - text.size() - 3, 'y') + "\n";
  return text;
}

struct Figures {
  double median = 0;
  double best = 0;
  long faults = -1;  // the median round's page faults (fresh pages taken), where known
};

long page_faults() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

Figures time_rounds(int rounds, const std::function<void()>& round) {
  for (int i = 0; i < 5; ++i) round();
  std::vector<double> times;
  std::vector<long> faults;
  for (int i = 0; i < rounds; ++i) {
    const long faults_before = page_faults();
    auto start = std::chrono::steady_clock::now();
    round();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    faults.push_back(page_faults() - faults_before);
  }
  std::sort(times.begin(), times.end());
  std::sort(faults.begin(), faults.end());
  return {times[times.size() / 2], times.front(), faults[faults.size() / 2]};
}

[[noreturn]] void give_up(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  std::exit(1);
}

// Node's figures: {"median":…,"best":…,"length":…} from node_load.js.
Figures run_node(const std::string& dir, int rounds, std::size_t& length) {
  std::string command = std::string("'") + TOVRIK_NODE + "' '" + TOVRIK_NODE_SCRIPT + "' '" + dir +
                        "' " + std::to_string(rounds);
  for (std::string_view name : tovrik::course_file_names) command += " " + std::string(name);
  std::FILE* node = ::popen(command.c_str(), "r");
  char line[256] = {0};
  if (node == nullptr || std::fgets(line, sizeof line, node) == nullptr) give_up("Node could not be run: " + command);
  ::pclose(node);
  Figures f;
  if (std::sscanf(line, "{\"median\":%lf,\"best\":%lf,\"length\":%zu}", &f.median, &f.best, &length) != 3) {
    give_up(std::string("unexpected answer from Node: ") + line);
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  auto found = tovrik::data_dir();
  if (!found) give_up(found.error());
  const std::string dir = *found;
  std::filesystem::create_directories(dir);
  std::vector<std::string> courses;
  for (std::size_t i = 0; i < tovrik::course_file_names.size(); ++i) {
    courses.push_back(make_course(tovrik::course_size_limit, int(i)));
    std::ofstream(dir + "/" + std::string(tovrik::course_file_names[i]), std::ios::binary | std::ios::trunc)
        << courses.back();
  }
  std::ofstream(dir + "/setting.ini", std::ios::binary | std::ios::trunc)
      << make_settings(tovrik::settings_size_limit);

  std::size_t ours_length = 0;
  const Figures ours = time_rounds(rounds, [&] {
    auto loaded = tovrik::load_data_from(dir);
    if (!loaded) give_up(loaded.error());
    ours_length = tovrik::to_json(std::move(*loaded)).size();
  });

  std::vector<simdjson::padded_string> texts;
  for (const std::string& course : courses) texts.emplace_back(course);
  simdjson::dom::parser parser;
  const Figures floor = time_rounds(rounds, [&] {
    for (const simdjson::padded_string& text : texts) {
      simdjson::dom::element root;
      if (parser.parse(text).get(root) != simdjson::SUCCESS) give_up("simdjson refused a course");
    }
  });

  // A load starts with no parser, so its own floor also pays for the parser's buffers.
  const Figures cold_floor = time_rounds(rounds, [&] {
    simdjson::dom::parser fresh;
    for (const simdjson::padded_string& text : texts) {
      simdjson::dom::element root;
      if (fresh.parse(text).get(root) != simdjson::SUCCESS) give_up("simdjson refused a course");
    }
  });

  std::size_t node_length = 0;
  const Figures node = run_node(dir, rounds, node_length);

  const std::string title = "load of 4 x 2 MiB courses + 64 KiB setting.ini, " + std::to_string(rounds) + " rounds";
  std::printf("%-72s %9s %9s %7s\n", title.c_str(), "median ms", "best ms", "faults");
  auto row = [](const std::string& label, const Figures& f) {
    std::printf("  %-70s %9.2f %9.2f", label.c_str(), f.median, f.best);
    if (f.faults >= 0) std::printf(" %7ld", f.faults);
    std::printf("\n");
  };
  const std::string ours_label = "ours:  load_data_from + to_json (answer " + std::to_string(ours_length) + " bytes)";
  const std::string node_label = "node:  read 5, parse 4, build the answer, stringify (" + std::to_string(node_length) + " bytes)";
  row(ours_label, ours);
  row(node_label, node);
  row("floor: simdjson's parse of the four course texts, warm parser", floor);
  row("floor: the same parse with a fresh parser, as one load has", cold_floor);
  std::printf("  ours / node %.2f, ours / warm floor %.2f, ours / fresh floor %.2f (medians)\n", ours.median / node.median,
              ours.median / floor.median, ours.median / cold_floor.median);
  return 0;
}
