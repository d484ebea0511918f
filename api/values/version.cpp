#include "api/values/version.hpp"

#include <algorithm>

namespace daikin {

Error Version::decode(std::string_view key, std::string_view text) {
  value = text;
  std::replace(value.begin(), value.end(), '_', '.');
  param = key;
  return {};
}

}  // namespace daikin
