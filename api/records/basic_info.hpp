#pragma once

#include <string>
#include <vector>

#include "api/error.hpp"
#include "api/key_value/reply.hpp"
#include "api/values/integer_reading.hpp"
#include "api/values/name.hpp"
#include "api/values/string.hpp"
#include "api/values/version.hpp"

namespace daikin {

// A unit's identity, from /common/basic_info.
struct BasicInfo {
  daikin::Name Name;
  daikin::Version Version;
  daikin::String Revision;
  daikin::String Type;
  // The adapter's MAC address as the unit writes it (12 hex digits).
  daikin::String Mac;
  // lpw_flag=1: the unit refuses a write without an lpw= pair ("LPW NG").
  bool NeedsLpw = false;
  // What the block does not show: the adapter's Wi-Fi signal in dBm
  // (radio1) and the unit's error code (err); empty where it sent none.
  IntegerReading WifiSignal;
  IntegerReading ErrorCode;

  Error populate(const ReplyMap& reply);
  // The record's display lines, without line feeds; String() joins them
  // with line feeds.
  std::vector<std::string> Lines() const;
  std::string String() const;
};

}  // namespace daikin
