#pragma once

#include <string_view>

namespace io {

// Writes all of data to fd with write(2), going on after partial writes and
// interruptions; nothing is buffered, so the output survives a process that
// ends with _exit. Gives 0, or the errno of the write that failed.
int WriteAll(int fd, std::string_view data);

}  // namespace io
