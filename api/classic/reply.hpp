#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "api/classic/reply_map.hpp"
#include "api/error.hpp"
#include "api/http.hpp"

namespace daikin {

namespace detail {

using Record = std::vector<std::string>;

// Real units send fewer than 100 fields in a reply; one with more than this
// is refused before any map is built.
constexpr std::size_t kMaxReplyFields = 512;

// Splits a body into comma-separated records with double-quote quoting; the
// failures name the line and column of the fault.
Error readRecords(std::string_view body, std::vector<Record>& out);

// The reply map of a response whose body is one record of key=value fields.
Error parseResponse(const http::Response& response, ReplyMap& out);

// Fails unless the unit's "ret" says OK.
Error checkReplyStatus(std::string_view ret);

}  // namespace detail
}  // namespace daikin
