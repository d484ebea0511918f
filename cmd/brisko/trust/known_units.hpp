#pragma once

// Trust on first use of the certificates of the adapters that need a key:
// the fingerprint each unit showed first, one line per unit in a file of
// the state folder, "ADDRESS SHA256-HEX".

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "pkg/error/error.hpp"

class KnownUnits {
 public:
  // The file is read on the first Check, not before.
  explicit KnownUnits(std::string path) : path_(std::move(path)) {}

  // A unit met for the first time gets its line, appended; one that shows
  // another certificate than its line holds is refused, with what to do if
  // its adapter was replaced. The file's faults (unreadable, too large, a
  // line that is not ADDRESS and fingerprint) refuse every unit rather than
  // pass one unchecked.
  brisko::Error Check(const std::string& address, std::string_view fingerprint);

  // Whether the file holds a certificate for the unit at address, from an
  // earlier run; a file that cannot be read gives its error.
  std::pair<bool, brisko::Error> Pinned(std::string_view address);

  const std::string& Path() const { return path_; }

 private:
  brisko::Error load();

  std::string path_;
  std::optional<brisko::Error> loaded_;  // the outcome of the one read
  std::map<std::string, std::string, std::less<>> known_;
};

namespace detail {
// The lines of a file's content into known; the error names the first line
// that is not "ADDRESS FINGERPRINT". Bounded by the caller's read.
brisko::Error ParseKnownUnits(std::string_view content,
                              std::map<std::string, std::string, std::less<>>& known);
}  // namespace detail
