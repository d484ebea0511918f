#pragma once

// Where the user's files of one sort go, by freedesktop.org's XDG Base
// Directory rules.

#include <string>
#include <string_view>

namespace io {

// The base folder that the environment variable names (XDG_STATE_HOME,
// XDG_CACHE_HOME) where its value is an absolute path, as those rules say,
// else underHome (".local/state", ".cache") in the home folder: HOME
// where it is absolute, else the password database's. Empty when none is
// known. Reads the variable and HOME, nothing else.
std::string UserFolder(const char* variable, std::string_view underHome);

}  // namespace io
