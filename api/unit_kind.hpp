#pragma once

// The kinds of units, and their names.

#include <array>
#include <optional>
#include <string_view>

namespace daikin {

// The kinds of units by the interface they speak: classic key=value replies
// over plain HTTP, the JSON interface of firmware 2.8 and later, and the
// classic replies over HTTPS with a key (secure), and the AirBase adapters'
// classic replies under /skyfi.
enum class UnitKind { kUnknown, kClassic, kDsiot, kSecure, kAirBase };

namespace detail {

struct KindName {
  UnitKind kind;
  std::string_view name;
};
inline constexpr std::array<KindName, 4> kKindNames = {{
    {UnitKind::kClassic, "classic"},
    {UnitKind::kDsiot, "dsiot"},
    {UnitKind::kSecure, "secure"},
    {UnitKind::kAirBase, "airbase"},
}};

}  // namespace detail

// A kind as outputs and files name it: "classic", "dsiot", "secure",
// "airbase"; empty for kUnknown.
constexpr std::string_view NameOf(UnitKind kind) {
  for (const detail::KindName& named : detail::kKindNames) {
    if (named.kind == kind) return named.name;
  }
  return "";
}

// The kind of such a name; none for any other text, the empty one included.
constexpr std::optional<UnitKind> KindNamed(std::string_view name) {
  for (const detail::KindName& named : detail::kKindNames) {
    if (named.name == name) return named.kind;
  }
  return std::nullopt;
}

}  // namespace daikin
