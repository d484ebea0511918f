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
// The keys of serve: the tool reads.
std::span<const std::string_view> KnownServeKeys();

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
  // serve: its keys listen, interval and rediscover, as written, with where
  // each stands; the caller checks them.
  struct ServeValue {
    std::string text;
    std::string where;  // "line L, column C"; empty: not given
  };
  ServeValue listen;
  ServeValue interval;
  ServeValue rediscover;
  // Where each top-level key that the tool does not read stands.
  struct UnknownKey {
    std::string name;         // quoted text, or what kind of key it is
    std::string where;        // "line L, column C"
    bool underServe = false;  // a key of serve:, not of the top level
  };
  std::vector<UnknownKey> unknown_keys;
};

// Decodes the first document of content, which must be a mapping of unique
// keys (or empty, or null) of at most 64 levels. `address` must be plain
// text: a scalar without a tag other than !!str, written out rather than an
// alias, and not brought in by a merge key (<<); so must `key`, `uuid` and
// the units and keys of `keys`, and no message shows a key. The error is
// "line L, column C: reason", or yaml-cpp's description.
brisko::Error Decode(std::string_view content, Decoded& decoded);

}  // namespace config
