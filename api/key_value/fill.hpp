#pragma once

#include <span>
#include <string_view>

#include "api/error.hpp"
#include "api/key_value/reply.hpp"
#include "api/values/integer_reading.hpp"

namespace daikin::detail {

// What a record does with the value of one reply key.
template <class Record>
struct KeyRule {
  std::string_view key;
  Error (*apply)(Record& record, std::string_view key, std::string_view value);
};

// Applies the rule of each key that the reply holds and stops at the first
// failure; keys without a rule are ignored. A reply holds a few dozen keys
// and a record knows a handful, so each known key is looked up rather than
// every pair matched against every rule.
template <class Record>
Error fill(Record& record, const ReplyMap& reply, std::span<const KeyRule<Record>> rules) {
  for (const KeyRule<Record>& rule : rules) {
    auto pair = reply.find(rule.key);
    if (pair == reply.end()) continue;
    if (auto err = rule.apply(record, pair->first, pair->second)) return err;
  }
  return {};
}

// The rule for "ret" that every record shares.
template <class Record>
Error checkRet(Record&, std::string_view, std::string_view value) {
  return checkReplyStatus(value);
}

// The rule of a reading that never fails the fill (IntegerReading::decode).
template <class Record, IntegerReading Record::*field, const ReadingBounds& bounds>
Error readingOf(Record& record, std::string_view key, std::string_view value) {
  (record.*field).decode(key, value, bounds);
  return {};
}

}  // namespace daikin::detail
