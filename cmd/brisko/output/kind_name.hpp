#pragma once

#include <string_view>

#include "api/protocol.hpp"

// A kind of unit as the outputs name it; empty while it is not known.
constexpr std::string_view KindName(daikin::UnitKind kind) {
  switch (kind) {
    case daikin::UnitKind::kUnknown:
      return "";
    case daikin::UnitKind::kClassic:
      return "classic";
    case daikin::UnitKind::kDsiot:
      return "dsiot";
    case daikin::UnitKind::kSecure:
      return "secure";
    case daikin::UnitKind::kAirBase:
      return "airbase";
  }
  return "";
}
