#pragma once

// The door of an adapter that needs a key: the terminals it knows, and the
// registration that adds one.

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "cmd/brisko-sim/answer.hpp"

namespace sim {

class Terminals {
 public:
  explicit Terminals(std::string key) : key_(std::move(key)) {}

  // What the adapter answers in place of the unit, or nothing when the
  // request may go on to the unit. uuid is the X-Daikin-uuid header, null
  // when the request has none. /common/register_terminal?key=KEY with the
  // right key registers a well-formed uuid (32 lower-case hex digits) and
  // answers ret=OK; a wrong key, a missing or malformed uuid, or any other
  // path from a terminal not registered gets 403.
  std::optional<Answer> Admit(std::string_view target, const std::string* uuid);

  size_t Registered() const { return known_.size(); }

  // Forgets every terminal, as an adapter does when it is reset: each must
  // register again.
  void Forget() { known_.clear(); }

 private:
  std::string key_;
  std::set<std::string> known_;
};

}  // namespace sim
