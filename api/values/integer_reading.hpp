#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace daikin {

// The numbers a whole-number reading can take; anything outside them is a
// unit's marker for no reading (a compressor's 999) or a fault of the reply.
struct ReadingBounds {
  std::int64_t low;
  std::int64_t high;
};

// The error code of a unit (err): 0 for none; no capture shows one wider
// than 16 bits.
inline constexpr ReadingBounds kErrorCodeBounds = {0, 65535};

// A whole-number reading a unit sends beside the ones the status block
// shows (the compressor's frequency, the Wi-Fi signal), with the reply key
// it came from; empty for no reading.
struct IntegerReading {
  std::optional<std::int64_t> value;
  std::string param;

  // An optional sign and digits within the bounds; any other text ("-",
  // "999" beyond them, "4O") is no reading. Never fails: a reading that
  // brisko did not show before must not cost a read that used to succeed.
  void decode(std::string_view key, std::string_view text, ReadingBounds bounds);
};

}  // namespace daikin
