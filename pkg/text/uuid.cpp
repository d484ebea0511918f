#include "pkg/text/uuid.hpp"

#include <cctype>
#include <cstddef>

namespace text {
namespace {

constexpr std::size_t kDigits = 32;

}  // namespace

std::optional<std::string> NormalizedUuid(std::string_view text) {
  std::string digits;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool dashAt = i == 8 || i == 13 || i == 18 || i == 23;
    if (c == '-' && text.size() == kDigits + 4 && dashAt) continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    digits += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (digits.size() != kDigits) return std::nullopt;
  return digits;
}

}  // namespace text
