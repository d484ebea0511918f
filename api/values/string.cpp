#include "api/values/string.hpp"

namespace daikin {

Error String::decode(std::string_view key, std::string_view text) {
  value = text;
  param = key;
  return {};
}

}  // namespace daikin
