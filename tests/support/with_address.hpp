#pragma once

#include <string>
#include <string_view>

namespace support {

// The text with each "ADDR" in it replaced by address: a table's expected
// texts are written before the test knows its unit's address.
inline std::string WithAddress(std::string text, std::string_view address) {
  for (auto at = text.find("ADDR"); at != std::string::npos;
       at = text.find("ADDR", at + address.size())) {
    text.replace(at, 4, address);
  }
  return text;
}

}  // namespace support
