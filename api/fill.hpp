#pragma once

#include <span>
#include <string_view>

#include "api/error.hpp"
#include "api/reply.hpp"

namespace daikin::detail {

// What a record does with the value of one reply key.
template <class Record>
struct KeyRule {
  std::string_view key;
  Error (*apply)(Record& record, std::string_view key, std::string_view value);
};

// Applies the rule of each pair's key, in the reply map's own order, and stops
// at the first failure; keys without a rule are ignored.
template <class Record>
Error fill(Record& record, const ReplyMap& reply, std::span<const KeyRule<Record>> rules) {
  for (const auto& [key, value] : reply) {
    for (const KeyRule<Record>& rule : rules) {
      if (rule.key != key) continue;
      if (auto err = rule.apply(record, key, value)) return err;
      break;
    }
  }
  return {};
}

// The rule for "ret" that every record shares.
template <class Record>
Error checkRet(Record&, std::string_view, std::string_view value) {
  return checkReplyStatus(value);
}

}  // namespace daikin::detail
