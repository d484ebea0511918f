#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// Length of the well-formed UTF-8 sequence that starts at s[at], with its code
// point in cp; 0 when the bytes there are not one (overlong forms, surrogates
// and code points past U+10FFFF are not).
size_t Utf8SequenceAt(std::string_view s, size_t at, char32_t& cp);

// Whether the whole text is well-formed UTF-8.
bool IsValidUtf8(std::string_view s);

// Characters, not bytes: each well-formed sequence counts once, and so does
// each byte that is not part of one.
size_t CharacterCount(std::string_view s);

// The text with U+FFFD in place of each byte that is not part of a
// well-formed sequence (the bytes CharacterCount counts one by one).
std::string ReplaceInvalidUtf8(std::string_view s);

}  // namespace text
