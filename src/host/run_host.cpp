// Start-up: the context is built on a thread of its own with an 8 MiB stack, then the
// shell takes it over on the main thread.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <pthread.h>

#include "host.h"
#include "system_error.h"

namespace tovrik {
namespace {

constexpr std::size_t kStartupStack = 8'388'608;
// It builds the generated application context; thread names hold at most 15 bytes.
constexpr const char* kStartupThreadName = "context-builder";

struct StartupOutcome {
  std::optional<ApplicationContext> context;
  std::string failure;  // the thread's report when building the context failed
};

void* build_context(void* data) {
  auto& outcome = *static_cast<StartupOutcome*>(data);
  try {
    outcome.context.emplace(generated_context());
  } catch (const std::exception& e) {
    outcome.failure = std::string("thread '") + kStartupThreadName + "' failed: " + e.what();
  } catch (...) {
    outcome.failure = std::string("thread '") + kStartupThreadName + "' failed: unknown failure";
  }
  return nullptr;
}

[[noreturn]] void fail(const std::string& report) {
  std::fprintf(stderr, "%s\n", report.c_str());
  std::fflush(stderr);
  std::exit(101);
}

std::optional<int> start_thread(pthread_t& thread, StartupOutcome& outcome) {
  pthread_attr_t attributes;
  if (const int code = pthread_attr_init(&attributes); code != 0) return code;
  int code = pthread_attr_setstacksize(&attributes, kStartupStack);
  if (code == 0) code = pthread_create(&thread, &attributes, build_context, &outcome);
  pthread_attr_destroy(&attributes);
  if (code != 0) return code;
  pthread_setname_np(thread, kStartupThreadName);
  return std::nullopt;
}

}  // namespace

void run_host() {
  shell::Builder builder = shell::default_builder();
  builder.invoke_handler(command_dispatcher);

  StartupOutcome outcome;
  pthread_t thread;
  if (const auto code = start_thread(thread, outcome)) {
    fail("unable to create thread with 8MiB stack: " + system_error_text(*code));
  }
  pthread_join(thread, nullptr);
  if (!outcome.context) {
    std::fprintf(stderr, "%s\n", outcome.failure.c_str());
    fail("the generated application context failed during its creation");
  }

  auto ran = shell::build_and_run(builder, std::move(*outcome.context));
  if (!ran) shell::fail_running(ran.error());
}

}  // namespace tovrik
