#include "cmd/brisko/trust/state_dir.hpp"

#include "pkg/io/user_folders.hpp"

std::pair<std::string, brisko::Error> StateDir(io::Disk& disk) {
  std::string base = io::UserFolder("XDG_STATE_HOME", ".local/state");
  if (base.empty()) {
    return {"", brisko::Error::New("no folder for the tool's state: set XDG_STATE_HOME or HOME")};
  }
  std::string dir = base + "/brisko";
  if (auto err = disk.MakePrivateFolders(dir)) return {"", err};
  return {dir, {}};
}
