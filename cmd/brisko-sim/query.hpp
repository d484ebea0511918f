#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

// The pairs of a request's query, in the order sent, percent-decoded.
using Query = std::vector<std::pair<std::string, std::string>>;

// Splits a query (the text after "?") at "&" into key=value pairs. Empty parts
// are skipped, a part without "=" is a key with an empty value, "%HH" is
// decoded and "+" stays "+". Gives nothing for a malformed "%" escape. Takes
// any bytes: this is where hostile input enters the unit.
std::optional<Query> ParseQuery(std::string_view text);

// The value of the last pair with this key, or nothing.
const std::string* FindValue(const Query& query, std::string_view key);

}  // namespace sim
