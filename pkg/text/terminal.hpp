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

// Whether colour may be written: not when NO_COLOR is set to anything but
// the empty text (no-color.org). Read at every call: nothing in the
// program changes it.
bool ColourAllowed();

// Whether the user's locale (LC_ALL, LC_CTYPE, LANG, as setlocale reads
// them) writes characters as UTF-8; the process's own locale is left
// alone. A locale that is not installed is the C locale, as setlocale
// makes it.
bool LocaleIsUtf8();

}  // namespace text
