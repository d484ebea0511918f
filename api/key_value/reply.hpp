#pragma once

#include <cstddef>
#include <string_view>

#include "api/error.hpp"
#include "api/key_value/reply_map.hpp"

namespace daikin {

namespace detail {

// Real units send fewer than 100 fields in a reply; one with more than this
// is refused before any map is built.
constexpr std::size_t kMaxReplyFields = 512;

// The reply map of a body that is one row of key=value fields.
Error parseResponse(std::string_view body, ReplyMap& out);

// Fails unless the unit's "ret" says OK.
Error checkReplyStatus(std::string_view ret);

}  // namespace detail
}  // namespace daikin
