#pragma once

// Rewriting a file of the tool's state whole: a draft made exclusively in
// its folder, renamed over it.

#include <cstddef>
#include <string>

#include "pkg/io/disk.hpp"

namespace io::detail {

// Disk::Update on the system's files.
brisko::Error UpdateFile(const std::string& path, std::size_t maxBytes, const FileChange& change);

}  // namespace io::detail
