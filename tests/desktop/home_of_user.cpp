// Loaded into the input method of the desktop suite (LD_PRELOAD): the account's home
// as the password database gives it becomes $HOME. Anthy keeps what it learns under the
// home that getpwuid names and reads no variable for it, so without this every run
// would learn in the real home of whoever runs the suite and convert differently the
// next time.
#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

extern "C" passwd* getpwuid(uid_t uid) {
  using Lookup = passwd* (*)(uid_t);
  static const auto next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getpwuid"));
  passwd* entry = next != nullptr ? next(uid) : nullptr;
  const char* home = std::getenv("HOME");
  if (entry != nullptr && home != nullptr && *home != '\0' && uid == getuid()) entry->pw_dir = const_cast<char*>(home);
  return entry;
}
