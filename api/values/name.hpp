#pragma once

#include <string>
#include <string_view>

#include "api/error.hpp"

namespace daikin {

// A unit's name, sent percent-encoded; `value` holds the decoded bytes.
struct Name {
  std::string value;
  std::string param;

  // Percent-decodes text as a URL path segment ("+" stays "+").
  Error decode(std::string_view key, std::string_view text);
  std::string String() const { return value; }
};

}  // namespace daikin
