#pragma once

#include <string>

#include "api/error.hpp"
#include "api/name.hpp"
#include "api/reply.hpp"
#include "api/string.hpp"
#include "api/version.hpp"

namespace daikin {

// A unit's identity, from /common/basic_info.
struct BasicInfo {
  daikin::Name Name;
  daikin::Version Version;
  daikin::String Revision;
  daikin::String Type;

  Error populate(const ReplyMap& reply);
  std::string String() const;
};

}  // namespace daikin
