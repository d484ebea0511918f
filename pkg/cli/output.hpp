#pragma once

#include <string_view>

namespace cli {

// Writes all of data to fd, retrying after partial writes and interruptions.
// False when the descriptor refuses it. Nothing is buffered, so output
// survives a process that ends with _exit.
bool WriteAll(int fd, std::string_view data);

}  // namespace cli
