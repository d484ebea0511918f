#pragma once

// What a unit says of itself when it answers discovery: the key=value
// fields of its basic_info, read once for whoever needs them.

#include <optional>
#include <string>
#include <string_view>

#include "api/key_value/reply_map.hpp"

namespace daikin {

struct DiscoveryAnswer {
  // Every field of the answer; empty when it is no key=value row (a JSON
  // unit's, or garbage), which does not stop the sender from being a unit.
  ReplyMap Fields;
  // The MAC as sent (12 hex digits); empty when the answer has none.
  std::string Mac;
  // en_secure=1: the unit speaks HTTPS and needs its key.
  bool Secure = false;
  // The name, decoded as the status block shows it; none when the answer
  // has no name or one that does not decode.
  std::optional<std::string> Name;
};

// Reads an answer of at most a datagram's size; the row reader's bounds
// hold (fields, quoting).
DiscoveryAnswer ReadDiscoveryAnswer(std::string_view bytes);

}  // namespace daikin
