#pragma once

#include <cstddef>

namespace io {

// Raises the soft limit of open files (RLIMIT_NOFILE) to `wanted`, or to the
// hard limit when that is lower; never lowers it. Gives the soft limit in
// force afterwards. A program that opens a socket per peer calls it at start.
std::size_t RaiseOpenFileLimit(std::size_t wanted);

}  // namespace io
