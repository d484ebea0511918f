#pragma once

#include <string_view>

// The tool's plain output (status blocks, switching lines), written by the
// console writer so that nothing waits in a buffer when the process ends by
// _exit, and no console-log line lands inside a block.
namespace output {

// Writes text to fd in one piece. On a terminal every control character but
// the line feed is shown as \xHH: unit names and other texts from the
// network must not drive it. Gives 0, or the errno of the write that failed.
[[nodiscard]] int Print(int fd, std::string_view text);

}  // namespace output
