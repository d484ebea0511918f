#pragma once

// A top-level key of the configuration file, as the decoder reads it: the
// shape its value must have, and what takes and checks each value. The
// settings declare theirs; the decoder knows no key by name.

#include <functional>
#include <span>
#include <string_view>

#include "pkg/error/error.hpp"

namespace config {

// How a key's value is written.
enum class FileShape {
  // Plain text: a scalar written out (no alias), untagged or tagged !!str;
  // or null, which is empty text.
  kText,
  // Any scalar, as written; or null, which is empty text.
  kScalar,
  // A mapping of plain-text names to plain-text values, or null for none;
  // the value of a name among the key's sections may be such a mapping
  // itself, one level down.
  kTextPairs,
};

// One value as a key takes it, with where it stands ("line L, column C");
// a pair's value comes with the pair's name, and a pair of a section with
// the section's name.
struct FileValue {
  std::string_view text;
  std::string_view where;
  std::string_view name{};
  std::string_view nameWhere{};
  std::string_view section{};
};

struct FileKey {
  std::string_view name;
  FileShape shape = FileShape::kText;
  // For kTextPairs, the words of the refusals: what the value is when it is
  // no mapping ("keys is a list, not " + pairs), and what a pair's name is
  // called (pairName + " " + unnamed, for a pair without one).
  std::string_view pairs{};
  std::string_view pairName{};
  std::string_view unnamed{};
  // For kTextPairs, the names whose value is a mapping of pairs (serve:
  // mqtt:), each of its pairs handed to take with the section's name.
  std::span<const std::string_view> sections{};
  // Takes one value (of kTextPairs, one pair) as the file gives it; its
  // error's text refuses the file at the value, as "line L, column C: text".
  std::function<brisko::Error(const FileValue&)> take;
  // Checks a value once the document is read whole; the error's text is the
  // file's whole error. Empty: no such check.
  std::function<brisko::Error(const FileValue&)> check{};
  // A key a merge key (<<) may not bring in, since it would not be read
  // there and its absence widens what a run does (no address: every unit).
  bool refusedUnderMerge = false;
};

}  // namespace config
