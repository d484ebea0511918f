#include "cmd/brisko/cache/kind_cache.hpp"

#include <filesystem>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include "pkg/io/user_folders.hpp"

namespace {

using brisko::Error;

constexpr std::string_view kFileName = "/unit-kinds";
constexpr std::string_view kHeading =
    "# brisko: the kind each unit given by address speaks; safe to delete\n";

struct Line {
  std::string_view address;
  daikin::UnitKind kind;
};

// Whether a line can hold the address: neither empty nor holding a blank
// or a line feed, nor starting as a comment does. Every address a unit
// may be given by is such.
bool holdable(std::string_view address) {
  return !address.empty() && !address.starts_with('#') &&
         address.find_first_of(" \n") == std::string_view::npos;
}

// "ADDRESS KIND", neither part empty nor holding a blank.
std::optional<Line> lineOf(std::string_view text) {
  std::size_t blank = text.find(' ');
  if (blank == 0 || blank == std::string_view::npos) return std::nullopt;
  std::string_view address = text.substr(0, blank);
  std::optional<daikin::UnitKind> kind = daikin::KindNamed(text.substr(blank + 1));
  if (!kind) return std::nullopt;
  return Line{address, *kind};
}

// Calls take with each line that gives a kind, in the file's order.
template <class Take>
void eachLine(std::string_view content, Take take) {
  while (!content.empty()) {
    std::size_t end = std::min(content.find('\n'), content.size());
    std::string_view text = content.substr(0, end);
    content.remove_prefix(std::min(end + 1, content.size()));
    if (text.empty() || text.starts_with('#')) continue;
    if (auto line = lineOf(text)) take(*line);
  }
}

}  // namespace

namespace detail {

std::map<std::string, daikin::UnitKind, std::less<>> ParseKinds(std::string_view content) {
  std::map<std::string, daikin::UnitKind, std::less<>> kinds;
  eachLine(content, [&kinds](const Line& line) {
    kinds.insert_or_assign(std::string(line.address), line.kind);
  });
  return kinds;
}

std::string WithKind(std::string_view content, std::string_view address, daikin::UnitKind kind) {
  std::vector<Line> lines;
  eachLine(content, [&lines](const Line& line) { lines.push_back(line); });
  // From the newest back: each address's last line, as ParseKinds takes it.
  std::vector<Line> kept;
  if (holdable(address)) kept.push_back({address, kind});
  std::set<std::string_view> seen = {address};
  for (auto line = lines.rbegin(); line != lines.rend() && kept.size() < kMaxRememberedUnits;
       ++line) {
    if (seen.insert(line->address).second) kept.push_back(*line);
  }
  std::string text(kHeading);
  for (auto line = kept.rbegin(); line != kept.rend(); ++line) {
    text += line->address;
    text += ' ';
    text += daikin::NameOf(line->kind);
    text += '\n';
  }
  return text;
}

}  // namespace detail

KindCache::KindCache(io::Disk& disk, std::string folder)
    : disk_(disk), folder_(std::move(folder)) {}

std::pair<daikin::UnitKind, Error> KindCache::Recall(std::string_view address) {
  std::error_code absent;
  // No folder yet: nothing was remembered, which is no fault.
  if (folder_.empty() || !std::filesystem::is_directory(folder_, absent)) {
    return {daikin::UnitKind::kUnknown, {}};
  }
  io::FileRead read =
      disk_.Read(folder_ + std::string(kFileName), kMaxKindCacheBytes, io::Access::kPrivate);
  if (read.err) return {daikin::UnitKind::kUnknown, read.missing ? Error() : read.err};
  auto kinds = detail::ParseKinds(read.content);
  auto found = kinds.find(address);
  return {found == kinds.end() ? daikin::UnitKind::kUnknown : found->second, {}};
}

Error KindCache::Remember(std::string_view address, daikin::UnitKind kind) {
  if (folder_.empty() || daikin::NameOf(kind).empty() || !holdable(address)) return {};
  if (auto err = disk_.MakePrivateFolders(folder_)) return err;
  return disk_.Update(folder_ + std::string(kFileName), kMaxKindCacheBytes,
                      [address, kind](std::string_view now) {
                        return std::pair{detail::WithKind(now, address, kind), Error()};
                      });
}

std::string KindCacheFolder() {
  std::string base = io::UserFolder("XDG_CACHE_HOME", ".cache");
  return base.empty() ? base : base + "/brisko";
}
