#pragma once

#include <span>
#include <string>
#include <string_view>

// The tool's plain output (status blocks, switching lines, JSON lines, the
// Prometheus exposition), written by the console writer so that nothing
// waits in a buffer when the process ends by _exit, and no console-log line
// lands inside a block.
namespace output {

// Writes the lines to fd in one piece, each followed by a line feed. On a
// terminal every control character in a line, a line feed too, is shown as
// \xHH: unit names and other texts from the network must neither drive it
// nor forge lines. Gives 0, or the errno of the write that failed.
[[nodiscard]] int Print(int fd, std::span<const std::string> lines);

// Prints the lines on standard output as Print does; lines that cannot be
// written are an error line naming the unit they were for (when address is
// not empty), not a silent loss. Gives whether they were written.
bool Emit(std::string_view address, std::span<const std::string> lines);

// The same for lines whose every text from the network is escaped for the
// terminal already: they go out as they are, the colours of their own in
// them.
bool EmitShown(std::string_view address, std::span<const std::string> lines);

}  // namespace output
