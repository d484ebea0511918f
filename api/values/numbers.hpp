#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "api/error.hpp"

// Number texts as units and users write them, read and written the same way
// whatever the locale.
namespace daikin::detail {

// An optional sign and ASCII digits, nothing else, within int64. The failure
// quotes the text and says whether its syntax is invalid or it is out of range.
Error readInteger(std::string_view text, std::int64_t& out);

// A decimal or p-exponent hexadecimal float text (single underscores between
// digits allowed), or inf, infinity, nan; the nearest double. Too large fails
// as out of range, too small gives zero.
Error readDecimal(std::string_view text, double& out);

// Fixed point with one decimal, rounded from the exact value with halves to
// even; "NaN", "+Inf", "-Inf" for the special values.
std::string formatOneDecimal(double value);

}  // namespace daikin::detail
