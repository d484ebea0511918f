#pragma once

// Reading a file whole within a bound, under the rules of its Access.

#include <cstddef>
#include <string>

#include "pkg/io/disk.hpp"

namespace io::detail {

// Disk::Read on the system's files.
FileRead ReadFile(const std::string& path, std::size_t maxBytes, Access access);

// The file `name` of the folder open as folderFd (already checked), under
// kPrivate's rules; path names it in the errors.
FileRead ReadPrivateIn(int folderFd, const std::string& path, const std::string& name,
                       std::size_t maxBytes);

}  // namespace io::detail
