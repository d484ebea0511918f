#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace daikin {

// Hashes any text as its std::string would be, so that a reply map is
// searched with a string_view and no string is made for the lookup.
struct ReplyKeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

// Key to value text of one unit reply; a later value for a key replaces the
// earlier one. It has no order, and fills must not come to rely on one. The
// reply reader bounds the number of keys, and so the worst case of the hash.
using ReplyMap = std::unordered_map<std::string, std::string, ReplyKeyHash, std::equal_to<>>;

}  // namespace daikin
