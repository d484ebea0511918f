#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// A percent-encoded text decoded ("+" stays "+"), or where its first
// malformed escape starts.
struct PercentDecoding {
  std::string bytes;
  std::optional<std::size_t> badEscapeAt;
};

PercentDecoding PercentDecode(std::string_view text);

}  // namespace text
