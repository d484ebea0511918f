#pragma once

#include <string_view>

// The tool's plain output (status blocks, switching lines, JSON lines, the
// Prometheus exposition), written by the console writer so that nothing
// waits in a buffer when the process ends by _exit, and no console-log line
// lands inside a block.
namespace output {

// Writes text to fd in one piece. On a terminal every control character but
// the line feed is shown as \xHH: unit names and other texts from the
// network must not drive it. Gives 0, or the errno of the write that failed.
[[nodiscard]] int Print(int fd, std::string_view text);

// Prints text on standard output; one that cannot be written is an error
// line naming the unit it was for (when address is not empty), not a silent
// loss. Gives whether it was written.
bool Emit(std::string_view address, std::string_view text);

}  // namespace output
