// The file of the kinds kept between runs, as a user or a broken disk may
// leave it: its first line names the unit to remember, the rest is the
// file. Reading keeps only well-formed lines; the rewrite keeps what was
// read, remembers the unit as its newest line, stays within its bound, and
// reads back as it was written.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cmd/brisko/cache/kind_cache.hpp"
#include "fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::AsText(data, size);
  std::size_t end = input.find('\n');
  std::string_view address = input.substr(0, end);
  std::string_view content = end == std::string_view::npos ? "" : input.substr(end + 1);

  auto before = detail::ParseKinds(content);
  for (const auto& [unit, kind] : before) {
    FUZZ_CHECK(!unit.empty() && unit.find_first_of(" \n") == std::string::npos);
    FUZZ_CHECK(!daikin::NameOf(kind).empty());
  }
  // Only an address that a line can hold is remembered.
  const bool holdable =
      !address.empty() && !address.starts_with('#') && address.find(' ') == std::string_view::npos;

  std::string written = detail::WithKind(content, address, daikin::UnitKind::kDsiot);
  auto after = detail::ParseKinds(written);
  FUZZ_CHECK(after.size() <= kMaxRememberedUnits);
  if (holdable) {
    FUZZ_CHECK(after.at(std::string(address)) == daikin::UnitKind::kDsiot);
  } else {
    FUZZ_CHECK(!after.contains(address));
  }
  for (const auto& [unit, kind] : after) {
    FUZZ_CHECK(unit == address || before.at(unit) == kind);
  }
  if (holdable && before.size() < kMaxRememberedUnits) {
    FUZZ_CHECK(after.size() == before.size() + (before.contains(address) ? 0 : 1));
  }
  FUZZ_CHECK(detail::WithKind(written, address, daikin::UnitKind::kDsiot) == written);
  return 0;
}
