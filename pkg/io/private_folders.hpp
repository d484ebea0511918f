#pragma once

// `mkdir -p` of a folder kept private to the user.

#include <string>

#include "pkg/error/error.hpp"

namespace io::detail {

// Disk::MakePrivateFolders on the system's files.
brisko::Error MakePrivateFolders(const std::string& path);

}  // namespace io::detail
