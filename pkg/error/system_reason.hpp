#pragma once

#include <concepts>
#include <cstring>
#include <string>

#include "pkg/text/case.hpp"

namespace brisko {

// The system's words for an errno value as the tool prints them, in lower
// case like every other reason it gives ("no such file or directory").
inline std::string SystemReason(int errnum) { return text::LowerCase(std::strerror(errnum)); }

// The same for an error code of Asio or of the standard library: its
// category's words, in lower case.
template <class Code>
requires requires(const Code& ec) {
  { ec.message() } -> std::convertible_to<std::string>;
}
std::string SystemReason(const Code& ec) { return text::LowerCase(ec.message()); }

}  // namespace brisko
