#pragma once

#include <string>
#include <string_view>

namespace text {

// The text in double quotes with backslash escapes: \" \\ \a \b \f \n \r \t \v,
// \xHH (lowercase) for other control bytes, DEL, C1 controls and bytes that
// are not valid UTF-8; printable UTF-8 is kept as it is.
std::string Quote(std::string_view s);

// One character in single quotes, escaped as Quote does (a ' becomes \').
std::string QuoteChar(char c);

}  // namespace text
