#pragma once

#include <chrono>
#include <span>
#include <string>

// The tool's plain output (status blocks, switching lines), written with
// write(2) so that nothing waits in a buffer when the process ends by _exit.
namespace output {

// Writes the lines to fd in one piece, each followed by a line feed, so that
// no console-log line lands inside them. On a terminal every control
// character in a line, a line feed too, is shown as \xHH: unit names and
// other texts from the network must neither drive it nor forge lines.
// Gives 0, or the errno of the write that failed.
[[nodiscard]] int Print(int fd, std::span<const std::string> lines);

// Waits, at most for the limit, until no Print is under way, and keeps every
// later Print from starting: for a process about to end.
void Seal(std::chrono::milliseconds limit);

}  // namespace output
