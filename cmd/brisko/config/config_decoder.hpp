#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/error/error.hpp"

// The configuration file's YAML, decoded from the parser's events.
namespace config {

// The top-level keys the tool reads, in the order the warning lists them.
std::span<const std::string_view> KnownKeys();

// The most ranges subnets: may list: as many as addresses are swept.
inline constexpr size_t kMaxRanges = 4096;

struct Decoded {
  std::string address;  // empty when the file names none
  std::string name;     // the units' name; empty when the file names none
  // The keys of the units that need one: key: (13 digits, or empty), keys:
  // (a unit's address or MAC as written, with where it stands, to its key,
  // in file order), uuid: (32 lower-case hex digits, or empty).
  std::string key;
  struct UnitKey {
    std::string unit;
    std::string where;  // "line L, column C"
    std::string key;
  };
  std::vector<UnitKey> keys;
  std::string uuid;
  // The ranges under subnets:, as written, with where each stands, in file
  // order; empty when the file has no subnets: (an empty list is refused).
  struct Range {
    std::string text;
    std::string where;  // "line L, column C"
  };
  std::vector<Range> subnets;
  // Where each top-level key that the tool does not read stands.
  struct UnknownKey {
    std::string name;   // quoted text, or what kind of key it is
    std::string where;  // "line L, column C"
  };
  std::vector<UnknownKey> unknown_keys;
};

// Decodes the first document of content, which must be a mapping of unique
// keys (or empty, or null) of at most 64 levels. `address` must be plain
// text: a scalar without a tag other than !!str, written out rather than an
// alias, and not brought in by a merge key (<<); so must `key`, `uuid`, the
// units and keys of `keys` and the ranges of `subnets` (a list of at least
// one and at most kMaxRanges), and no message shows a key. The error is
// "line L, column C: reason", or yaml-cpp's description.
brisko::Error Decode(std::string_view content, Decoded& decoded);

}  // namespace config
