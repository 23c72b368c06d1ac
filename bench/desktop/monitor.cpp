// The start-up benchmark's monitor: starts a program several times under the running X
// server, each time in a fresh folder, and prints the medians side by side for each
// program given.
//
//   tovrik-startup-monitor --probe LIB.so --runs N [--no-keys] [--env NAME VAR=VALUE]... NAME=PROGRAM...
//
// --env sets VAR for the program named NAME only (WEBKIT_FORCE_COMPOSITING_MODE=1, say,
// to measure a program on WebKit's accelerated path beside the same program as built).
//
// What it measures, each from the exec of the program:
//   - window mapped: the X server's map of the window that carries the program's pid;
//   - first paint: the first time the window shows the page's dark title bar
//     (#202020 at 300,15), read from the window's pixels every millisecond;
//   - game page load and title: the times the page reports through the probe module;
//   - memory: RSS and PSS of the program and of each WebKit process one second after
//     the title (or the load, for a page without one), from /proc/PID/smaps_rollup;
//   - keys: the answer field is clicked, "Enter" typed, and once a question can be
//     typed, each letter of its guide is sent through XTEST; the time from the key to
//     the first change of the guide's pixels, and the page's own keydown-to-frame time;
//     that time split where the key meets the page: from the key to its keydown, and
//     from the page's next frame to the changed pixels;
//   - a question: before its first key, the CPU time the web processes use in 3 s, and
//     of it the time of Mesa's software rasteriser's threads (llvmpipe-N);
//   - frames: the animation frames the game page gets per second in each phase (start
//     wipe, countdown, the question's clock, typing, the explanation slide); the game
//     is played in the study mode that shows the explanation after the answer.
// Nothing is asserted; the figures are printed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

double now_ms() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return tv.tv_sec * 1000.0 + tv.tv_usec / 1000.0;
}

void sleep_ms(double ms) { usleep(static_cast<useconds_t>(ms * 1000)); }

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

struct Memory {
  long rss_kb = 0, pss_kb = 0, anon_kb = 0;
  long own_file_kb = 0;  // resident pages mapped from the process's own executable
  double cpu_ms = 0;  // user and system time used so far
  int count = 0;
};

// One run's figures, in ms after the exec; NaN when not seen.
struct Figures {
  double mapped = NAN, painted = NAN, ui_map_event = NAN, committed = NAN, game_load = NAN, finished = NAN,
         title = NAN;
  std::map<std::string, Memory> memory;  // by process kind
  std::vector<double> key_pixels, key_page;
  std::vector<double> key_sent, key_painted;  // wall times of each key sent and of its pixels' change
  std::vector<std::pair<double, double>> key_down_frame;  // wall times of the page's keydown and next frame
  std::vector<double> key_arrival, frame_to_pixels;  // key sent -> keydown; the page's next frame -> pixels
  double question_cores = NAN, question_gl_cores = NAN;  // CPU of the web processes per second
  std::map<std::string, std::pair<double, double>> frames;  // by phase: frame intervals, milliseconds
  std::string note;
};

struct Probe {
  std::string path;
  std::size_t offset = 0;
  std::vector<std::string> lines;

  // The lines the module appended since the last call.
  std::vector<std::string> fresh() {
    std::vector<std::string> got;
    std::ifstream in(path);
    if (!in) return got;
    in.seekg(static_cast<std::streamoff>(offset));
    std::string line;
    while (std::getline(in, line)) {
      if (in.eof()) break;  // a line still being written
      offset += line.size() + 1;
      got.push_back(line);
      lines.push_back(line);
    }
    return got;
  }
};

long read_kb(const std::string& text, const char* key) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return 0;
  return std::strtol(text.c_str() + at + std::strlen(key), nullptr, 10);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The resident size of the mappings of the process's own executable file: for the
// program, its code and the pages of the asset table still in memory.
long own_file_kb(pid_t pid) {
  std::error_code ec;
  const fs::path proc = fs::path("/proc") / std::to_string(pid);
  const std::string exe = fs::read_symlink(proc / "exe", ec).string();
  if (ec || exe.empty()) return 0;
  std::ifstream in(proc / "smaps");
  long total = 0;
  bool own = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17) {
      own = line.size() >= exe.size() && line.compare(line.size() - exe.size(), exe.size(), exe) == 0;
    } else if (own && line.starts_with("Rss:")) {
      total += std::strtol(line.c_str() + 4, nullptr, 10);
    }
  }
  return total;
}

// A line of /proc/PID/stat (or of a thread's): the name, the parent and the user and
// system time used so far, in milliseconds; nothing when the line cannot be read.
struct ProcStat {
  std::string name;
  pid_t parent = 0;
  double cpu_ms = 0;
};
std::optional<ProcStat> parse_stat(const std::string& stat) {
  const std::size_t open = stat.find('('), close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close + 2 > stat.size()) return std::nullopt;
  ProcStat parsed{.name = stat.substr(open + 1, close - open - 1)};
  std::istringstream rest(stat.substr(close + 2));
  char state;
  rest >> state >> parsed.parent;
  // Fields 14 and 15 of the line: user and system time in clock ticks.
  std::string field;
  for (int i = 5; i <= 13 && rest >> field; ++i) {
  }
  long user = 0, system = 0;
  rest >> user >> system;
  parsed.cpu_ms = (user + system) * 1000.0 / sysconf(_SC_CLK_TCK);
  return parsed;
}

// Every process of the machine by its id.
std::map<pid_t, ProcStat> processes() {
  std::map<pid_t, ProcStat> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string id = entry.path().filename();
    if (id.empty() || !std::isdigit(static_cast<unsigned char>(id[0]))) continue;
    if (auto stat = parse_stat(read_file(entry.path() / "stat"))) found[std::atoi(id.c_str())] = std::move(*stat);
  }
  return found;
}

// Whether `pid` is `top` or a process below it.
bool below(const std::map<pid_t, ProcStat>& all, pid_t pid, pid_t top) {
  while (pid > 1 && pid != top) {
    const auto up = all.find(pid);
    pid = up == all.end() ? 0 : up->second.parent;
  }
  return pid == top;
}

// The program and every process below it, grouped by kind.
std::map<std::string, Memory> memory_of(pid_t top) {
  const std::map<pid_t, ProcStat> all = processes();
  std::map<std::string, Memory> kinds;
  for (const auto& [pid, stat] : all) {
    if (!below(all, pid, top)) continue;
    std::string kind = stat.name;
    if (pid == top) kind = "host";
    else if (kind.starts_with("WebKitWebProc")) kind = "web";
    else if (kind.starts_with("WebKitNetwork")) kind = "network";
    else if (kind.starts_with("WebKitGPU")) kind = "gpu";
    const std::string rollup = read_file(fs::path("/proc") / std::to_string(pid) / "smaps_rollup");
    Memory& m = kinds[kind];
    m.rss_kb += read_kb(rollup, "\nRss:");
    m.pss_kb += read_kb(rollup, "\nPss:");
    m.anon_kb += read_kb(rollup, "\nAnonymous:");
    m.own_file_kb += own_file_kb(pid);
    m.cpu_ms += stat.cpu_ms;
    m.count += 1;
  }
  return kinds;
}

// The CPU time (ms) the web processes below `top` have used so far, and of it the time
// of the threads of Mesa's software rasteriser.
std::pair<double, double> web_cpu_ms(pid_t top) {
  const std::map<pid_t, ProcStat> all = processes();
  const auto cpu_of = [](const fs::path& stat) {
    const auto parsed = parse_stat(read_file(stat));
    return parsed ? parsed->cpu_ms : 0.0;
  };
  std::error_code ec;
  double web = 0, gl = 0;
  for (const auto& [pid, stat] : all) {
    if (!stat.name.starts_with("WebKitWebProc") || !below(all, pid, top)) continue;
    web += stat.cpu_ms;
    const fs::path proc = fs::path("/proc") / std::to_string(pid);
    for (const auto& task : fs::directory_iterator(proc / "task", ec)) {
      if (read_file(task.path() / "comm").starts_with("llvmpipe")) gl += cpu_of(task.path() / "stat");
    }
  }
  return {web, gl};
}

class X {
 public:
  X() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return;
    XSetErrorHandler(ignore_x_errors);
    root_ = DefaultRootWindow(display_);
    pid_atom_ = XInternAtom(display_, "_NET_WM_PID", False);
    XSelectInput(display_, root_, SubstructureNotifyMask);
  }
  ~X() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  // Handles the pending events; answers the window of `pid` once it is mapped.
  std::optional<Window> mapped_window(pid_t pid) {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == CreateNotify) {
        const Window w = event.xcreatewindow.window;
        XSelectInput(display_, w, StructureNotifyMask);
        candidates_.push_back(w);
      } else if (event.type == MapNotify) {
        if (pid_of(event.xmap.window) == pid) return event.xmap.window;
      }
    }
    // A window mapped before its events were asked for.
    for (const Window w : candidates_) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable && pid_of(w) == pid) return w;
    }
    return std::nullopt;
  }

  void forget() {
    candidates_.clear();
    XSync(display_, True);
  }

  std::optional<unsigned long> pixel(Window w, int x, int y) {
    XImage* image = XGetImage(display_, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return value;
  }

  std::vector<unsigned long> pixels(Window w, const Rect& r) {
    std::vector<unsigned long> out;
    XImage* image = XGetImage(display_, w, r.x, r.y, r.w, r.h, AllPlanes, ZPixmap);
    if (image == nullptr) return out;
    out.reserve(static_cast<std::size_t>(r.w) * r.h);
    for (int y = 0; y < r.h; ++y)
      for (int x = 0; x < r.w; ++x) out.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return out;
  }

  void click(Window w, int x, int y) {
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(display_, w, root_, x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), rx, ry, 0);
    XTestFakeButtonEvent(display_, 1, True, 0);
    XTestFakeButtonEvent(display_, 1, False, 0);
    XFlush(display_);
  }

  // Sends one character as a key press and release, with Shift when it needs one.
  bool type(char c) {
    const char name[2] = {c, 0};
    KeySym sym = c == '\n' ? XK_Return : XStringToKeysym(name);
    if (sym == NoSymbol) sym = punctuation(c);
    const KeyCode code = XKeysymToKeycode(display_, sym);
    if (code == 0) return false;
    const bool shift = XkbKeycodeToKeysym(display_, code, 0, 0) != sym;
    const KeyCode shift_code = XKeysymToKeycode(display_, XK_Shift_L);
    if (shift) XTestFakeKeyEvent(display_, shift_code, True, 0);
    XTestFakeKeyEvent(display_, code, True, 0);
    XTestFakeKeyEvent(display_, code, False, 0);
    if (shift) XTestFakeKeyEvent(display_, shift_code, False, 0);
    XFlush(display_);
    return true;
  }

 private:
  static KeySym punctuation(char c) {
    switch (c) {
      case '-': return XK_minus;
      case ',': return XK_comma;
      case '.': return XK_period;
      case '\'': return XK_apostrophe;
      case ' ': return XK_space;
      case '!': return XK_exclam;
      case '?': return XK_question;
      default: return NoSymbol;
    }
  }

  long pid_of(Window w) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display_, w, pid_atom_, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && count == 1) {
      pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) XFree(data);
    return pid;
  }

  Display* display_ = nullptr;
  Window root_ = 0;
  Atom pid_atom_ = 0;
  std::vector<Window> candidates_;
};

struct Options {
  std::string probe;
  int runs = 5;
  bool keys = true;
  std::vector<std::pair<std::string, std::string>> programs;  // name, path
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> env;  // by name: variable, value
};

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

pid_t start(const fs::path& program, const fs::path& folder, const fs::path& xdg, const Options& options,
            const std::string& probe_out, const std::string& name) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(folder.c_str()) != 0) _exit(127);
  if (const auto it = options.env.find(name); it != options.env.end()) {
    for (const auto& [variable, value] : it->second) setenv(variable.c_str(), value.c_str(), 1);
  }
  setenv("GTK_MODULES", options.probe.c_str(), 1);
  setenv("TOVRIK_PROBE_OUT", probe_out.c_str(), 1);
  setenv("XDG_DATA_HOME", (xdg / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (xdg / "cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (xdg / "config").c_str(), 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  if (!freopen("program.out", "w", stdout) || !freopen("program.err", "w", stderr)) _exit(127);
  const std::string self = "./" + program.filename().string();
  execl(self.c_str(), self.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

// The processes below `top`, found through their parents while `top` still lives.
std::vector<pid_t> descendants_of(pid_t top) {
  std::map<pid_t, pid_t> parent;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string id = entry.path().filename();
    if (id.empty() || !std::isdigit(static_cast<unsigned char>(id[0]))) continue;
    const std::string stat = read_file(entry.path() / "stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    parent[std::atoi(id.c_str())] = ppid;
  }
  std::vector<pid_t> out;
  for (const auto& [pid, ppid] : parent) {
    pid_t p = ppid;
    while (p > 1 && p != top) p = parent.count(p) ? parent[p] : 0;
    if (p == top) out.push_back(pid);
  }
  return out;
}

// Ends the program and waits until its WebKit processes are gone too, so that the
// next run does not start beside a process that is still winding down.
void stop(pid_t pid) {
  const std::vector<pid_t> below = descendants_of(pid);
  kill(pid, SIGTERM);
  bool ended = false;
  for (int i = 0; i < 500 && !ended; ++i) {
    ended = waitpid(pid, nullptr, WNOHANG) == pid;
    if (!ended) sleep_ms(10);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  for (int i = 0; i < 500; ++i) {
    bool any = false;
    for (const pid_t p : below) any = any || kill(p, 0) == 0;
    if (!any) return;
    sleep_ms(10);
  }
  for (const pid_t p : below) kill(p, SIGKILL);
}

bool parse_rect(const std::vector<std::string>& w, Rect& r) {
  if (w.size() < 7) return false;
  r = {std::atoi(w[3].c_str()), std::atoi(w[4].c_str()), std::atoi(w[5].c_str()), std::atoi(w[6].c_str())};
  return r.w > 0 && r.h > 0;
}

// The page's reports that come during and after the keys: a key's keydown-to-frame
// time with the wall times of both, and a phase's frames.
void take_key_and_frames(const std::vector<std::string>& w, Figures& f) {
  if (w.size() >= 3 && w[0] == "page" && w[1] == "key") {
    f.key_page.push_back(std::atof(w[2].c_str()));
    if (w.size() >= 5) f.key_down_frame.emplace_back(std::atof(w[3].c_str()), std::atof(w[4].c_str()));
  }
  if (w.size() >= 5 && w[0] == "page" && w[1] == "frames") {
    f.frames[w[2]] = {std::atof(w[3].c_str()), std::atof(w[4].c_str())};
  }
}

// Pairs each key sent with the first keydown the page saw after it, so that the key's
// time splits into its way to the page and the way from the page's frame to the screen.
void split_keys(Figures& f) {
  std::size_t next = 0;
  for (std::size_t i = 0; i < f.key_sent.size(); ++i) {
    const double until = i + 1 < f.key_sent.size() ? f.key_sent[i + 1] : INFINITY;
    while (next < f.key_down_frame.size() && f.key_down_frame[next].first < f.key_sent[i] - 1) ++next;
    if (next == f.key_down_frame.size() || f.key_down_frame[next].first >= until) continue;
    const auto [down, frame] = f.key_down_frame[next++];
    f.key_arrival.push_back(down - f.key_sent[i]);
    f.frame_to_pixels.push_back(f.key_painted[i] - frame);
  }
}

Figures run_once(X& x, const std::string& name, const fs::path& program, const fs::path& xdg, const Options& options,
                 int index) {
  Figures f;
  const fs::path folder =
      fs::temp_directory_path() / ("tovrik-bench-" + std::to_string(getpid()) + "-" + name + "-" + std::to_string(index));
  fs::remove_all(folder);
  fs::create_directories(folder / "data");
  fs::copy_file(program, folder / program.filename());
  // One question of a course whose first lesson has an explanation, shown after the
  // answer; a program without the game ignores the file.
  std::ofstream(folder / "data" / "setting.ini")
      << "[game]\ncourse_file=list_semiconductor.json\nstudy_mode=question\nrandom=false\nquestion_count=1\n";
  Probe probe{(folder / "probe.log").string()};

  x.forget();
  const double exec = now_ms();
  const pid_t pid = start(folder / program.filename(), folder, xdg, options, probe.path, name);
  const auto since = [&](const std::string& text) { return std::atof(text.c_str()) - exec; };

  std::optional<Window> window;
  Rect field, guide_rect;
  bool have_field = false, have_guide_rect = false, clicked = false;
  std::string guide;
  double page_done = NAN;  // title, or the load of a page without one
  const double deadline = exec + 120000;
  bool memory_taken = false;

  while (now_ms() < deadline) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      f.note = "the program ended early";
      break;
    }
    if (!window) {
      window = x.mapped_window(pid);
      if (window) f.mapped = now_ms() - exec;
    }
    if (window && std::isnan(f.painted)) {
      if (auto p = x.pixel(*window, 300, 15); p && *p == 0x202020) f.painted = now_ms() - exec;
    }
    for (const std::string& line : probe.fresh()) {
      const auto w = words(line);
      if (w.size() >= 3 && w[0] == "ui" && w[1] == "map-event") f.ui_map_event = since(w[2]);
      if (w.size() >= 4 && w[0] == "ui" && w[1] == "committed" && std::isnan(f.committed)) f.committed = since(w[3]);
      if (w.size() >= 4 && w[0] == "ui" && w[1] == "finished" && std::isnan(f.finished)) f.finished = since(w[3]);
      if (w.size() >= 4 && w[0] == "page" && w[1] == "load") {
        if (w[2] == "/index.html" || w[2] == "/floor.html") f.game_load = since(w[3]);
        if (w[2] == "/floor.html") page_done = now_ms();
      }
      if (w.size() >= 3 && w[0] == "page" && w[1] == "title") {
        f.title = since(w[2]);
        page_done = now_ms();
      }
      if (w.size() >= 3 && w[0] == "page" && w[1] == "rect") {
        if (w[2] == "field") have_field = parse_rect(w, field);
        if (w[2] == "guide") have_guide_rect = parse_rect(w, guide_rect);
      }
      if (w.size() >= 2 && w[0] == "page" && w[1] == "guide") guide = line.substr(11);
      take_key_and_frames(w, f);
    }
    if (!memory_taken && !std::isnan(page_done) && now_ms() > page_done + 1000) {
      f.memory = memory_of(pid);
      memory_taken = true;
    }
    if (memory_taken && !options.keys && !std::isnan(f.painted)) break;
    if (memory_taken && options.keys && window && have_field && !clicked && !std::isnan(f.painted)) {
      x.click(*window, field.x + field.w / 2, field.y + field.h / 2);
      sleep_ms(100);
      if (!std::isnan(f.title)) {
        for (char c : std::string("Enter\n")) x.type(c), sleep_ms(30);
      }
      clicked = true;
    }
    if (clicked && !guide.empty() && have_guide_rect) {
      sleep_ms(300);  // the field takes the focus, the guide has been drawn
      // The question waits for its first key.
      const auto [all_before, gl_before] = web_cpu_ms(pid);
      const double waited_from = now_ms();
      sleep_ms(3000);
      const auto [all_after, gl_after] = web_cpu_ms(pid);
      const double waited = now_ms() - waited_from;
      f.question_cores = (all_after - all_before) / waited;
      f.question_gl_cores = (gl_after - gl_before) / waited;
      for (const char c : guide) {
        const auto before = x.pixels(*window, guide_rect);
        if (!x.type(c)) continue;
        const double sent = now_ms();
        while (now_ms() < sent + 1000) {
          if (x.pixels(*window, guide_rect) != before) {
            f.key_pixels.push_back(now_ms() - sent);
            f.key_sent.push_back(sent);
            f.key_painted.push_back(now_ms());
            break;
          }
          sleep_ms(0.5);
        }
        sleep_ms(40);
      }
      // The explanation slides in after the answer; a Return leaves it, and the page
      // then reports the slide's frames.
      if (!std::isnan(f.title)) {
        sleep_ms(4000);
        x.type('\n');
        sleep_ms(1000);
      } else {
        sleep_ms(300);
      }
      for (const std::string& line : probe.fresh()) {
        const auto w = words(line);
        take_key_and_frames(w, f);
      }
      break;
    }
    sleep_ms(1);
  }
  if (now_ms() >= deadline) f.note = "timed out";
  split_keys(f);
  stop(pid);
  std::error_code ec;
  fs::copy_file(probe.path, fs::temp_directory_path() / ("tovrik-bench-last-" + name + ".log"),
                fs::copy_options::overwrite_existing, ec);
  fs::remove_all(folder, ec);
  return f;
}

double median(std::vector<double> v) {
  v.erase(std::remove_if(v.begin(), v.end(), [](double d) { return std::isnan(d); }), v.end());
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string cell(double value, const char* unit, int decimals) {
  if (std::isnan(value)) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--probe" && i + 1 < argc) options.probe = fs::absolute(argv[++i]);
    else if (a == "--runs" && i + 1 < argc) options.runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--no-keys") options.keys = false;
    else if (a == "--env" && i + 2 < argc && std::string_view(argv[i + 2]).find('=') != std::string_view::npos) {
      const std::string setting = argv[i + 2];
      options.env[argv[i + 1]].emplace_back(setting.substr(0, setting.find('=')), setting.substr(setting.find('=') + 1));
      i += 2;
    }
    else if (const std::size_t eq = a.find('='); eq != std::string::npos)
      options.programs.emplace_back(a.substr(0, eq), fs::absolute(a.substr(eq + 1)));
    else {
      std::fprintf(stderr, "usage: %s --probe LIB.so [--runs N] [--no-keys] [--env NAME VAR=VALUE]... NAME=PROGRAM...\n", argv[0]);
      return 2;
    }
  }
  if (options.probe.empty() || options.programs.empty()) {
    std::fprintf(stderr, "usage: %s --probe LIB.so [--runs N] [--no-keys] [--env NAME VAR=VALUE]... NAME=PROGRAM...\n", argv[0]);
    return 2;
  }
  X x;
  if (!x.ok()) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }

  // The programs take turns, run by run, so that a machine whose load changes
  // weighs on each of them alike. One set of user folders per program: the first
  // run fills WebKit's and the system libraries' caches, as a user's first start would.
  std::vector<std::vector<Figures>> all(options.programs.size());
  std::vector<fs::path> xdg;
  for (const auto& [name, path] : options.programs) {
    xdg.push_back(fs::temp_directory_path() / ("tovrik-bench-xdg-" + std::to_string(getpid()) + "-" + name));
    fs::remove_all(xdg.back());
  }
  for (int r = 0; r < options.runs; ++r) {
    // Each round starts with the next program, so none always follows another.
    for (std::size_t k = 0; k < options.programs.size(); ++k) {
      const std::size_t p = (k + static_cast<std::size_t>(r)) % options.programs.size();
      const auto& [name, path] = options.programs[p];
      all[p].push_back(run_once(x, name, path, xdg[p], options, r));
      const Figures& f = all[p].back();
      std::printf("%s run %d: mapped %.0f, painted %.0f, game load %.0f, title %.0f ms%s%s\n", name.c_str(), r + 1,
                  f.mapped, f.painted, f.game_load, f.title, f.note.empty() ? "" : ", ", f.note.c_str());
      std::fflush(stdout);
    }
  }
  for (const fs::path& folder : xdg) {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  const auto column = [&](std::size_t p, auto pick) {
    std::vector<double> values;
    for (const Figures& f : all[p]) values.push_back(pick(f));
    return median(values);
  };
  std::vector<std::pair<std::string, std::vector<std::string>>> rows;
  const auto time_row = [&](const std::string& label, auto pick) {
    std::vector<std::string> cells;
    for (std::size_t p = 0; p < all.size(); ++p) cells.push_back(cell(column(p, pick) / 1000, "s", 3));
    rows.emplace_back(label, cells);
  };
  time_row("exec -> window mapped", [](const Figures& f) { return f.mapped; });
  time_row("exec -> first paint", [](const Figures& f) { return f.painted; });
  time_row("exec -> game page load event", [](const Figures& f) { return f.game_load; });
  time_row("exec -> title shown", [](const Figures& f) { return f.title; });
  time_row("map -> first paint", [](const Figures& f) { return f.painted - f.mapped; });
  time_row("map -> title shown", [](const Figures& f) { return f.title - f.mapped; });
  time_row("  (in the program) map event", [](const Figures& f) { return f.ui_map_event; });
  time_row("  (in the program) first commit", [](const Figures& f) { return f.committed; });
  time_row("  (in the program) load finished", [](const Figures& f) { return f.finished; });
  for (const char* kind : {"host", "web", "network", "gpu"}) {
    std::vector<std::string> cpu_cells;
    for (std::size_t p = 0; p < all.size(); ++p) {
      cpu_cells.push_back(cell(column(p, [&](const Figures& f) {
                                 const auto it = f.memory.find(kind);
                                 return it == f.memory.end() ? double(NAN) : it->second.cpu_ms / 1000;
                               }),
                               "s", 2));
    }
    rows.emplace_back(std::string("CPU time ") + kind + " (1 s after the title)", cpu_cells);
  }
  for (const char* kind : {"host", "web", "network", "gpu"}) {
    for (const char* what : {"RSS", "PSS"}) {
      std::vector<std::string> cells;
      for (std::size_t p = 0; p < all.size(); ++p) {
        const double value = column(p, [&](const Figures& f) {
          const auto it = f.memory.find(kind);
          if (it == f.memory.end()) return double(NAN);
          return (what[0] == 'R' ? it->second.rss_kb : it->second.pss_kb) / 1024.0;
        });
        cells.push_back(cell(value, "MB", 1));
      }
      rows.emplace_back(std::string(what) + " " + kind + " (1 s after the title)", cells);
    }
  }
  {
    std::vector<std::string> cells;
    for (std::size_t p = 0; p < all.size(); ++p) {
      cells.push_back(cell(column(p, [](const Figures& f) {
                             const auto it = f.memory.find("host");
                             return it == f.memory.end() ? double(NAN) : it->second.anon_kb / 1024.0;
                           }),
                           "MB", 1));
    }
    rows.emplace_back("anonymous memory of the host", cells);
    std::vector<std::string> own;
    for (std::size_t p = 0; p < all.size(); ++p) {
      own.push_back(cell(column(p, [](const Figures& f) {
                           const auto it = f.memory.find("host");
                           return it == f.memory.end() ? double(NAN) : it->second.own_file_kb / 1024.0;
                         }),
                         "MB", 1));
    }
    rows.emplace_back("host pages of its own executable", own);
  }
  const auto key_row = [&](const std::string& label, auto pick) {
    std::vector<std::string> cells;
    for (std::size_t p = 0; p < all.size(); ++p) {
      std::vector<double> keys;
      for (const Figures& f : all[p]) {
        const auto& v = pick(f);
        keys.insert(keys.end(), v.begin(), v.end());
      }
      char text[64];
      if (keys.empty()) std::snprintf(text, sizeof text, "-");
      else std::snprintf(text, sizeof text, "%.1f ms (%zu keys)", median(keys), keys.size());
      cells.push_back(text);
    }
    rows.emplace_back(label, cells);
  };
  if (options.keys) {
    key_row("key -> painted guide (X pixels)", [](const Figures& f) -> const auto& { return f.key_pixels; });
    key_row("keydown -> next frame (in page)", [](const Figures& f) -> const auto& { return f.key_page; });
    key_row("  key -> keydown in the page", [](const Figures& f) -> const auto& { return f.key_arrival; });
    key_row("  page's next frame -> painted guide", [](const Figures& f) -> const auto& { return f.frame_to_pixels; });
    const auto cores_row = [&](const std::string& label, auto pick) {
      std::vector<std::string> cells;
      for (std::size_t p = 0; p < all.size(); ++p) cells.push_back(cell(column(p, pick), "cores", 2));
      rows.emplace_back(label, cells);
    };
    cores_row("web CPU per second, question waiting", [](const Figures& f) { return f.question_cores; });
    cores_row("  of it in llvmpipe threads", [](const Figures& f) { return f.question_gl_cores; });
    for (const char* phase : {"wipe", "countdown", "question", "typing", "explanation"}) {
      std::vector<std::string> cells;
      for (std::size_t p = 0; p < all.size(); ++p) {
        cells.push_back(cell(column(p, [&](const Figures& f) {
                               const auto it = f.frames.find(phase);
                               if (it == f.frames.end() || it->second.second <= 0) return double(NAN);
                               return it->second.first * 1000 / it->second.second;
                             }),
                             "fps", 1));
      }
      rows.emplace_back(std::string("frames per second: ") + phase, cells);
    }
  }

  std::printf("\nmedians of %d runs\n%-40s", options.runs, "");
  for (const auto& [name, path] : options.programs) std::printf("%-22s", name.c_str());
  std::printf("\n");
  for (const auto& [label, cells] : rows) {
    std::printf("%-40s", label.c_str());
    for (const auto& c : cells) std::printf("%-22s", c.c_str());
    std::printf("\n");
  }
  return 0;
}
