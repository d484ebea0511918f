#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/brisko/config/file_key.hpp"
#include "pkg/error/error.hpp"

// The configuration file's YAML, decoded from the parser's events.
namespace config {

struct Decoded {
  // The first value that failed its key's check, by the order of the keys,
  // then of the file; success when none did.
  brisko::Error failedCheck;
  // Where each top-level key that no key of the table names stands.
  struct UnknownKey {
    std::string name;   // quoted text, or what kind of key it is
    std::string where;  // "line L, column C"
  };
  std::vector<UnknownKey> unknown_keys;
};

// Decodes the first document of content, which must be a mapping of unique
// keys (or empty, or null) of at most 64 levels, handing the value of each
// top-level key of keys, in the shape its key asks for, to its take. No
// message shows a value but of a key whose take or check shows it. The
// error is "line L, column C: reason", or yaml-cpp's description.
brisko::Error Decode(std::string_view content, std::span<const FileKey> keys, Decoded& decoded);

}  // namespace config
