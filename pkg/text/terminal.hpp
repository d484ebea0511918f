#pragma once

#include <string>
#include <string_view>

namespace text {

// Writes every control character but the line feed (0x00-0x1F, 0x7F and the
// C1 controls U+0080-U+009F) as \xHH of each byte, so that text from the
// network cannot drive a terminal through escape sequences.
std::string EscapeForTerminal(std::string_view s);

// The same for one line of a block: a line feed inside it is escaped too, so
// that text from the network cannot forge lines of its own.
std::string EscapeLineForTerminal(std::string_view line);

// Whether the file descriptor is a terminal.
bool IsTerminal(int fd);

}  // namespace text
