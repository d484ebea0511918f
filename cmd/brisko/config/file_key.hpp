#pragma once

// A top-level key of the configuration file, as the decoder reads it: the
// shape its value must have, and what takes and checks each value. The
// settings declare theirs; the decoder knows no key by name.

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

#include "pkg/error/error.hpp"

namespace config {

// How a key's value is written.
// No shape takes an alias: what it stands for is not read (a mapping's
// pairs), or not what the reader of the file sees.
enum class FileShape {
  // Plain text: a scalar written out, untagged or tagged !!str; or null,
  // which is empty text.
  kText,
  // Any scalar written out, as written; or null, which is empty text.
  kScalar,
  // A mapping of plain-text names to plain-text values, or null for none;
  // the value of a name among the key's sections may be such a mapping
  // itself, one level down.
  kTextPairs,
  // A list of one to maxItems plain texts; null and an empty list are
  // refused, as a list whose items were left out.
  kTextList,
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
  // Written as null (nothing, ~ or null), rather than as text that may be
  // empty ("").
  bool null = false;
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
  // For kTextList, the words of the refusals: what the value is when it is
  // no list ("subnets is a scalar, not " + list), what an item is called,
  // and what to do about an empty list; and how many items it may hold.
  std::string_view list{};
  std::string_view itemName{};
  std::string_view whenEmpty{};
  std::size_t maxItems = 0;
  // Takes one value (of kTextPairs, one pair) as the file gives it; its
  // error's text refuses the file at the value, as "line L, column C: text".
  std::function<brisko::Error(const FileValue&)> take;
  // Checks a value once the document is read whole; the error's text is the
  // file's whole error. Empty: no such check.
  std::function<brisko::Error(const FileValue&)> check{};
  // A key a merge key (<<) may not bring in, since it would not be read
  // there and its absence widens what a run does (no address or name: every
  // unit; no key: another unit's).
  bool refusedUnderMerge = true;
};

}  // namespace config
