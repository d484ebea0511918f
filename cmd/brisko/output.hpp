#pragma once

#include <span>
#include <string>

// The tool's plain output (status blocks, switching lines), written by the
// console writer so that nothing waits in a buffer when the process ends by
// _exit, and no console-log line lands inside a block.
namespace output {

// Writes the lines to fd in one piece, each followed by a line feed. On a
// terminal every control character in a line, a line feed too, is shown as
// \xHH: unit names and other texts from the network must neither drive it
// nor forge lines. Gives 0, or the errno of the write that failed.
[[nodiscard]] int Print(int fd, std::span<const std::string> lines);

}  // namespace output
