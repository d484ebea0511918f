#include "cmd/brisko/config/adapter_key.hpp"

#include <algorithm>

brisko::Error CheckAdapterKey(std::string_view text) {
  bool digits = text.size() == 13 &&
                std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits) return {};
  return brisko::Error::New("a key is the 13 digits on the adapter's sticker");
}

std::string MaskedKey(std::string_view text) {
  std::string shown(text.substr(0, 2));
  if (text.size() > 2) shown.append(text.size() - 2, '*');
  return shown;
}

std::string MaskedKeys(std::string_view text) {
  constexpr std::size_t kKeyDigits = 13;
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = at;
    while (end < text.size() && isDigit(text[end])) ++end;
    if (end == at) {
      out += text[at++];
      continue;
    }
    std::string_view digits = text.substr(at, end - at);
    out += digits.size() >= kKeyDigits ? MaskedKey(digits) : std::string(digits);
    at = end;
  }
  return out;
}
