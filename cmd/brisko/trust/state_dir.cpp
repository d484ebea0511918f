#include "cmd/brisko/trust/state_dir.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace {

std::string home() {
  if (const char* env = std::getenv("HOME"); env != nullptr && env[0] == '/') return env;
  if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr) {
    return user->pw_dir;
  }
  return {};
}

}  // namespace

std::pair<std::string, brisko::Error> StateDir(io::Disk& disk) {
  std::string base;
  if (const char* env = std::getenv("XDG_STATE_HOME"); env != nullptr && env[0] == '/') {
    base = env;
  } else if (std::string h = home(); !h.empty()) {
    base = h + "/.local/state";
  } else {
    return {"", brisko::Error::New("no folder for the tool's state: set XDG_STATE_HOME or HOME")};
  }
  std::string dir = base + "/brisko";
  if (auto err = disk.MakePrivateFolders(dir)) return {"", err};
  return {dir, {}};
}
