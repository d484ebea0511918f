#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// The text in double quotes with backslash escapes: \" \\ \a \b \f \n \r \t \v,
// \xHH (lowercase) for other control bytes, DEL, C1 controls and bytes that
// are not valid UTF-8; printable UTF-8 is kept as it is.
std::string Quote(std::string_view s);

// One character in single quotes, escaped as Quote does (a ' becomes \').
std::string QuoteChar(char c);

// What an error quotes of a text that came from outside (a unit's value):
// at most kCutShortBytes of it, cut where a UTF-8 character starts, and
// "..." where it was cut, so that a megabyte a unit sends does not make a
// megabyte error line.
inline constexpr std::size_t kCutShortBytes = 40;
std::string CutShort(std::string_view s);

}  // namespace text
