#include "cmd/brisko/trust/state_dir.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "pkg/error/system_reason.hpp"
#include "pkg/text/quote.hpp"

namespace {

std::string home() {
  if (const char* env = std::getenv("HOME"); env != nullptr && env[0] == '/') return env;
  if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr) {
    return user->pw_dir;
  }
  return {};
}

// Every folder of path that is missing, each made private to the user.
brisko::Error makeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string folder = path.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      return brisko::Error::New("cannot make " + text::Quote(folder) + ": " +
                                brisko::SystemReason(errno));
    }
    if (slash == std::string::npos) return {};
  }
}

}  // namespace

std::pair<std::string, brisko::Error> StateDir() {
  std::string base;
  if (const char* env = std::getenv("XDG_STATE_HOME"); env != nullptr && env[0] == '/') {
    base = env;
  } else if (std::string h = home(); !h.empty()) {
    base = h + "/.local/state";
  } else {
    return {"", brisko::Error::New("no folder for the tool's state: set XDG_STATE_HOME or HOME")};
  }
  std::string dir = base + "/brisko";
  if (auto err = makeFolders(dir)) return {"", err};
  return {dir, {}};
}
