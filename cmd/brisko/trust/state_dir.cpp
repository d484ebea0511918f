#include "cmd/brisko/trust/state_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pkg/error/system_reason.hpp"
#include "pkg/io/user_folders.hpp"
#include "pkg/text/quote.hpp"

namespace {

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
  std::string base = io::UserFolder("XDG_STATE_HOME", ".local/state");
  if (base.empty()) {
    return {"", brisko::Error::New("no folder for the tool's state: set XDG_STATE_HOME or HOME")};
  }
  std::string dir = base + "/brisko";
  if (auto err = makeFolders(dir)) return {"", err};
  return {dir, {}};
}
