// Test driver: opens the program's window through the shell library, exactly as the
// program does, and runs one async script in the window page once it has loaded. The
// script answers "ok" or the list of failed checks; the exit status says which.
//
//   tovrik-desktop-driver SCRIPT.js...   (the files are joined into one function body)
//
// The script can ask the driver about the data folder beside this executable through
// the message handler "driver": "data-existed-at-start", "data-exists",
// "settings-inode", "settings-bytes", "data-files", "focus-elsewhere" /
// "focus-back", which move the focus to a window of the driver's own and back, and
// "run" followed by one argument a line, which runs that program without blocking the
// window and answers its exit status, a newline and what it wrote (the input-method
// scenario drives xdotool so). It also answers what only the host side knows:
// "sender-key" (the key of the window's bridge, so a script can post messages by hand)
// "window-size" (the window's inner size in logical pixels, "WxH"),
// "gl-threads" (how many threads of the window's web processes are Mesa's software
// rasteriser's, and the CPU time they have used so far in clock ticks: "N TICKS"),
// "compositing-forced" (whether this driver runs with WebKit's own variable
// WEBKIT_FORCE_COMPOSITING_MODE, as a scenario on the accelerated path does),
// "draws" (how often the web view has been drawn so far inside a paint of the window's
// frame clock and outside one: "INSIDE OUTSIDE")
// and "opener-ran" (whether the
// file TOVRIK_TEST_OPENER_MARK exists, which the fake opener of run.sh creates). A script
// that makes the window page load anew asks "expect-reload" first: the driver then runs
// it once more when the page has loaded again, and "pass" tells the script which run of
// it this is (1, 2). A script that closes the window from the page asks "expect-close"
// followed by a newline and its report so far: should the window then go, that report
// is the verdict. The script has 180 seconds, or as many as TOVRIK_DRIVER_SECONDS says.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "host.h"
#include "sender_key.h"
#include "shell_window.h"

namespace {

namespace fs = std::filesystem;

// The first line of a file under /proc, "" when it has gone.
std::string first_line(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The parent and the user and system time (clock ticks) from a /proc stat line.
struct Stat {
  long parent = 0, ticks = 0;
};
Stat parse_stat(const std::string& line) {
  Stat stat;
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return stat;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  long user = 0, system = 0;
  rest >> field >> stat.parent;  // state, parent
  for (int i = 5; i <= 13 && rest >> field; ++i) {
  }
  rest >> user >> system;
  stat.ticks = user + system;
  return stat;
}

// Threads named llvmpipe-N in the web processes below this driver, and their CPU time.
std::string gl_threads() {
  std::error_code ec;
  std::map<long, long> parent;
  std::vector<fs::path> web;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    parent[std::atol(name.c_str())] = parse_stat(first_line(entry.path() / "stat")).parent;
    if (first_line(entry.path() / "comm").starts_with("WebKitWebProces")) web.push_back(entry.path());
  }
  const long self = ::getpid();
  const auto below_self = [&](long pid) {
    for (int depth = 0; depth < 64 && pid > 1; ++depth) {
      const auto up = parent.find(pid);
      if (up == parent.end()) return false;
      if (up->second == self) return true;
      pid = up->second;
    }
    return false;
  };
  long threads = 0, ticks = 0;
  for (const fs::path& process : web) {
    if (!below_self(std::atol(process.filename().c_str()))) continue;
    for (const auto& task : fs::directory_iterator(process / "task", ec)) {
      if (!first_line(task.path() / "comm").starts_with("llvmpipe")) continue;
      ++threads;
      ticks += parse_stat(first_line(task.path() / "stat")).ticks;
    }
  }
  return std::to_string(threads) + " " + std::to_string(ticks);
}

// The web view's draws, told apart by whether the window's frame clock was painting.
struct Draws {
  bool in_frame = false;
  long inside = 0, outside = 0;
};

void count_draws(GtkWidget* window, GtkWidget* view, Draws& draws) {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
  if (clock == nullptr) return;  // never drawn, which the scenario then reports
  // From the first phase of a frame to its last, so that the paint itself lies within.
  g_signal_connect(clock, "before-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                     static_cast<Draws*>(data)->in_frame = true;
                   }), &draws);
  g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                     static_cast<Draws*>(data)->in_frame = false;
                   }), &draws);
  g_signal_connect(view, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer data) -> gboolean {
                     auto& d = *static_cast<Draws*>(data);
                     ++(d.in_frame ? d.inside : d.outside);
                     return FALSE;
                   }), &draws);
}

struct Run {
  std::string script;
  fs::path data_dir;
  bool data_existed_at_start = false;
  bool started = false;
  bool reload_expected = false;
  bool window_page_committed = false;  // the document of the latest load
  bool finished = false;
  std::optional<std::string> report_at_close;  // the verdict should the page close the window
  int passes = 0;  // how often the script was started; only the latest run counts
  int status = 3;
  tovrik::shell::ShellWindow window;
  GtkWidget* other = nullptr;
  Draws draws;
};

std::string answer_for(Run& run, const std::string& question) {
  std::error_code ec;
  if (question == "data-existed-at-start") return run.data_existed_at_start ? "true" : "false";
  if (question == "data-exists") return fs::is_directory(run.data_dir, ec) ? "true" : "false";
  if (question == "settings-inode") {
    struct stat info{};
    if (::stat((run.data_dir / "setting.ini").c_str(), &info) != 0) return "none";
    return std::to_string(info.st_ino);
  }
  if (question == "settings-bytes") {
    std::ifstream in(run.data_dir / "setting.ini", std::ios::binary);
    if (!in) return "none";
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  if (question == "sender-key") return tovrik::shell::sender_key().value_or("");
  if (question == "opener-ran") {
    const char* mark = std::getenv("TOVRIK_TEST_OPENER_MARK");
    return mark != nullptr && fs::exists(mark, ec) ? "true" : "false";
  }
  if (question == "expect-reload") {
    run.reload_expected = true;
    return "asked";
  }
  if (question == "pass") return std::to_string(run.passes);
  if (question == "gl-threads") return gl_threads();
  if (question == "compositing-forced") {
    const char* forced = std::getenv("WEBKIT_FORCE_COMPOSITING_MODE");
    return forced != nullptr && std::string_view(forced) != "0" ? "true" : "false";
  }
  if (question == "draws") return std::to_string(run.draws.inside) + " " + std::to_string(run.draws.outside);
  if (question == "window-size") {
    int width = 0, height = 0;
    gtk_window_get_size(run.window.window, &width, &height);
    return std::to_string(width) + "x" + std::to_string(height);
  }
  if (question.rfind("expect-close\n", 0) == 0) {
    run.report_at_close = question.substr(std::string_view("expect-close\n").size());
    return "asked";
  }
  if (question == "data-files") {
    std::string names;
    for (const auto& entry : fs::directory_iterator(run.data_dir, ec)) {
      if (!names.empty()) names += ",";
      names += entry.path().filename().string();
    }
    return names;
  }
  if (question == "focus-elsewhere") {
    if (run.other == nullptr) {
      run.other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
      gtk_window_set_title(GTK_WINDOW(run.other), "driver");
      gtk_window_set_default_size(GTK_WINDOW(run.other), 200, 100);
      gtk_widget_show_all(run.other);
    }
    gtk_window_present(GTK_WINDOW(run.other));
    return "asked";
  }
  if (question == "focus-back") {
    gtk_window_present(run.window.window);
    return "asked";
  }
  return "unknown question " + question;
}

struct PendingRun {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

// Answers a "run" question once the program has ended; the window keeps running meanwhile.
void on_program_done(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingRun*>(data);
  auto* program = G_SUBPROCESS(source);
  gchar* out = nullptr;
  GError* error = nullptr;
  std::string answer;
  if (g_subprocess_communicate_utf8_finish(program, result, &out, nullptr, &error)) {
    const int status = g_subprocess_get_if_exited(program) ? g_subprocess_get_exit_status(program) : -1;
    answer = std::to_string(status) + "\n" + (out != nullptr ? out : "");
  } else {
    answer = std::string("-1\n") + error->message;
    g_error_free(error);
  }
  g_free(out);
  g_object_unref(program);
  JSCValue* value = jsc_value_new_string(pending->context, answer.c_str());
  webkit_script_message_reply_return_value(pending->reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->context);
  delete pending;
}

// Starts the program named by the lines after "run"; false when it cannot be started.
bool start_program(const std::string& question, JSCValue* message, WebKitScriptMessageReply* reply,
                   std::string& failure) {
  std::vector<std::string> words;
  std::istringstream lines(question.substr(4));
  for (std::string word; std::getline(lines, word);) words.push_back(word);
  std::vector<const gchar*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  argv.push_back(nullptr);
  GError* error = nullptr;
  GSubprocess* program = g_subprocess_newv(
      argv.data(), static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_MERGE), &error);
  if (program == nullptr) {
    failure = std::string("-1\n") + error->message;
    g_error_free(error);
    return false;
  }
  auto* pending = new PendingRun{webkit_script_message_reply_ref(reply),
                                 JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))};
  g_subprocess_communicate_utf8_async(program, nullptr, nullptr, on_program_done, pending);
  return true;
}

gboolean on_driver_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
  gchar* text = jsc_value_to_string(message);
  const std::string question = text;
  g_free(text);
  std::string answer;
  if (question.rfind("run\n", 0) == 0) {
    if (start_program(question, message, reply, answer)) return TRUE;
  } else {
    answer = answer_for(*static_cast<Run*>(data), question);
  }
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), answer.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  return TRUE;
}

void finish(Run& run, int status, const std::string& report) {
  std::cout << report << std::endl;
  run.status = status;
  run.finished = true;
  gtk_widget_destroy(GTK_WIDGET(run.window.window));
}

struct Call {
  Run* run;
  int pass;
};

void on_script_done(GObject* view, GAsyncResult* result, gpointer data) {
  const Call call = *static_cast<Call*>(data);
  delete static_cast<Call*>(data);
  auto& run = *call.run;
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (call.pass != run.passes) {
    // A run whose page has gone; the next one reports.
    if (value != nullptr) g_object_unref(value);
    if (error != nullptr) g_error_free(error);
    return;
  }
  if (value == nullptr) {
    finish(run, 1, std::string("script failed: ") + (error ? error->message : "no result"));
    if (error) g_error_free(error);
    return;
  }
  gchar* text = jsc_value_to_string(value);
  const std::string report = text == nullptr ? "" : text;
  g_free(text);
  g_object_unref(value);
  finish(run, report == "ok" ? 0 : 1, report);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& run = *static_cast<Run*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) {
    const char* uri = webkit_web_view_get_uri(view);
    run.window_page_committed = uri != nullptr && std::string_view(uri).starts_with("tovrik://localhost/");
  }
  if (event != WEBKIT_LOAD_FINISHED) return;
  if (run.started && !run.reload_expected) return;
  // Only the window page runs the script; a page that replaced it for a moment does not.
  if (!run.window_page_committed) return;
  run.started = true;
  run.reload_expected = false;
  ++run.passes;
  webkit_web_view_call_async_javascript_function(view, run.script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_script_done, new Call{&run, run.passes});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: tovrik-desktop-driver SCRIPT.js...\n";
    return 2;
  }
  Run run;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i]);
    if (!in) {
      std::cerr << "cannot read " << argv[i] << "\n";
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    run.script += text.str() + "\n";
  }
  run.data_dir = fs::read_symlink("/proc/self/exe").parent_path() / "data";
  run.data_existed_at_start = fs::exists(run.data_dir);

  if (auto display = tovrik::shell::open_display(); !display) {
    std::cerr << display.error() << "\n";
    return 2;
  }
  static const tovrik::ApplicationContext context = tovrik::generated_context();
  tovrik::shell::Builder builder = tovrik::shell::default_builder();
  builder.invoke_handler(tovrik::command_dispatcher);
  auto window = tovrik::shell::open_main_window(builder, context);
  if (!window) {
    std::cerr << window.error() << "\n";
    return 2;
  }
  run.window = *window;
  // The window is shown, and so realised, as it opens; its frame clock is there now.
  count_draws(GTK_WIDGET(run.window.window), GTK_WIDGET(run.window.view), run.draws);

  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(run.window.view);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "driver", nullptr);
  g_signal_connect(manager, "script-message-with-reply-received::driver", G_CALLBACK(on_driver_message), &run);
  g_signal_connect(run.window.view, "load-changed", G_CALLBACK(on_load_changed), &run);
  // A scenario that plays several games may ask for more time.
  const char* seconds = std::getenv("TOVRIK_DRIVER_SECONDS");
  const int limit = seconds != nullptr && std::atoi(seconds) > 0 ? std::atoi(seconds) : 180;
  g_timeout_add_seconds(static_cast<guint>(limit), [](gpointer data) -> gboolean {
    finish(*static_cast<Run*>(data), 1, "the driver timed out");
    return G_SOURCE_REMOVE;
  }, &run);

  gtk_main();
  if (!run.finished && run.report_at_close) {
    std::cout << *run.report_at_close << std::endl;
    return *run.report_at_close == "ok" ? 0 : 1;
  }
  return run.status;
}
