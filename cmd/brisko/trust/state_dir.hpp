#pragma once

// Where the tool keeps what it learns across runs: $XDG_STATE_HOME/brisko,
// or ~/.local/state/brisko.

#include <string>
#include <utility>

#include "pkg/error/error.hpp"
#include "pkg/io/disk.hpp"

// The folder, made (mode 0700) if it is not there, and checked as ssh checks
// ~/.ssh (io::Access::kPrivate): a folder of the user's that no one else may
// write to. Only a run that meets a unit that needs a key asks for it, and
// so reads XDG_STATE_HOME and HOME (io::UserFolder). A relative
// XDG_STATE_HOME is ignored, as XDG's base directory rules say.
std::pair<std::string, brisko::Error> StateDir(io::Disk& disk);
