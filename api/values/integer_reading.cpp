#include "api/values/integer_reading.hpp"

#include "api/values/numbers.hpp"

namespace daikin {

void IntegerReading::decode(std::string_view key, std::string_view text, ReadingBounds bounds) {
  std::int64_t number = 0;
  bool read = !detail::readInteger(text, number) && number >= bounds.low && number <= bounds.high;
  value = read ? std::optional<std::int64_t>(number) : std::nullopt;
  param = key;
}

}  // namespace daikin
