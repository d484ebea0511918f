#pragma once

#include <chrono>
#include <string_view>

// The tool's plain output (status blocks, switching lines), written with
// write(2) so that nothing waits in a buffer when the process ends by _exit.
namespace output {

// Writes text to fd in one piece, so that no console-log line lands inside
// it. On a terminal every control character but the line feed is shown as
// \xHH: unit names and other texts from the network must not drive it.
// Gives 0, or the errno of the write that failed.
[[nodiscard]] int Print(int fd, std::string_view text);

// Waits, at most for the limit, until no Print is under way, and keeps every
// later Print from starting: for a process about to end.
void Seal(std::chrono::milliseconds limit);

}  // namespace output
