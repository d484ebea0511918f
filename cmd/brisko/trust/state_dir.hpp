#pragma once

// Where the tool keeps what it learns across runs: $XDG_STATE_HOME/brisko,
// or ~/.local/state/brisko.

#include <string>
#include <utility>

#include "pkg/error/error.hpp"

// The folder, made (mode 0700) if it is not there. Only a run that meets a
// unit that needs a key asks for it, and so reads XDG_STATE_HOME and HOME
// (io::UserFolder). A relative XDG_STATE_HOME is ignored, as the XDG Base
// Directory specification says.
std::pair<std::string, brisko::Error> StateDir();
