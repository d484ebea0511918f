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
