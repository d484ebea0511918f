#pragma once

// The kind each unit given by address was found to speak, kept between runs
// so that the next run speaks to it in that kind without probing:
// $XDG_CACHE_HOME/brisko/unit-kinds (~/.cache/brisko/unit-kinds), a line
// per address, under the state folder's rules (io::Access::kPrivate) and
// rewritten whole. A cache: a run that cannot read or write it works as
// one without it, and deleting it costs the next run its probes.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "api/unit_kind.hpp"
#include "pkg/error/error.hpp"
#include "pkg/io/disk.hpp"

// Far more than anyone gives by address; the oldest lines go first.
inline constexpr std::size_t kMaxRememberedUnits = 256;
inline constexpr std::size_t kMaxKindCacheBytes = 64 * 1024;

namespace detail {

// The kinds the file's lines give: "ADDRESS KIND" each, KIND a kind's name
// (daikin::NameOf); blank lines, "#" comments and lines of any other shape
// give none.
std::map<std::string, daikin::UnitKind, std::less<>> ParseKinds(std::string_view content);

// The file with the line of address saying kind, as its newest line: at
// the end, its old line gone. The lines that give no kind, and those of an
// address a later line gives again, are left out, and the oldest beyond
// kMaxRememberedUnits. An address no line can hold (empty, with a blank or
// a line feed, or starting with "#" as a comment does) gets none.
std::string WithKind(std::string_view content, std::string_view address, daikin::UnitKind kind);

}  // namespace detail

class KindCache {
 public:
  // The file unit-kinds in folder, on disk; an empty folder keeps nothing.
  KindCache(io::Disk& disk, std::string folder);

  // The kind the unit at address was found to speak; kUnknown where none
  // is kept, with why where the file could not be read (none is missing).
  std::pair<daikin::UnitKind, brisko::Error> Recall(std::string_view address);

  // Keeps kind for the unit at address, the folder made where it is not
  // there; a kind without a name (kUnknown) is not kept.
  brisko::Error Remember(std::string_view address, daikin::UnitKind kind);

 private:
  io::Disk& disk_;
  std::string folder_;
};

// The folder of the cache: $XDG_CACHE_HOME/brisko, else ~/.cache/brisko;
// empty where neither is known.
std::string KindCacheFolder();
