#include "api/numbers.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "pkg/text/quote.hpp"

namespace daikin::detail {
namespace {

Error invalidSyntax(std::string_view text, std::string_view kind) {
  return Error::New("cannot read " + text::Quote(text) + " as " + std::string(kind) +
                    ": invalid syntax");
}

Error outOfRange(std::string_view text, std::string_view kind) {
  return Error::New("cannot read " + text::Quote(text) + " as " + std::string(kind) +
                    ": value out of range");
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The pieces of a syntactically valid float text, underscores removed.
struct FloatText {
  bool negative = false;
  bool hex = false;
  std::string integer;   // mantissa digits before the point
  std::string fraction;  // mantissa digits after it
  std::string exponent;  // with its sign, if any; empty when absent
};

// Reads digits (hex digits when hex) with single underscores between two of
// them, from text[i]; false when an underscore stands elsewhere.
bool readDigits(std::string_view text, std::size_t& i, bool hex, std::string& out) {
  auto digit = [hex](char c) { return hex ? isHexDigit(c) : isDigit(c); };
  while (i < text.size()) {
    char c = text[i];
    if (digit(c)) {
      out += c;
      ++i;
    } else if (c == '_') {
      bool between = i > 0 && digit(text[i - 1]) && i + 1 < text.size() && digit(text[i + 1]);
      if (!between) return false;
      ++i;
    } else {
      break;
    }
  }
  return true;
}

bool splitFloat(std::string_view text, FloatText& out) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    out.negative = text[i] == '-';
    ++i;
  }
  if (text.size() - i > 2 && text[i] == '0' && lower(text[i + 1]) == 'x') {
    out.hex = true;
    i += 2;
  }
  if (!readDigits(text, i, out.hex, out.integer)) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!readDigits(text, i, out.hex, out.fraction)) return false;
  }
  if (out.integer.empty() && out.fraction.empty()) return false;

  char mark = out.hex ? 'p' : 'e';
  if (i < text.size() && lower(text[i]) == mark) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) out.exponent += text[i++];
    std::size_t first = out.exponent.size();
    if (!readDigits(text, i, false, out.exponent)) return false;
    if (out.exponent.size() == first) return false;
  } else if (out.hex) {
    return false;  // a hexadecimal mantissa needs its binary exponent
  }
  return i == text.size();
}

// Whether a float text that no double can hold is too large rather than too
// small. Either lies hundreds of powers of ten (or sixteen) away from one, so
// the sign of its leading digit's power, roughly reckoned, tells them apart.
bool tooLarge(const FloatText& t) {
  constexpr std::int64_t kCap = std::int64_t{1} << 40;
  std::string_view digits = t.exponent;
  bool negativeExponent = !digits.empty() && digits[0] == '-';
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  std::int64_t exponent = 0;
  for (char c : digits) {
    if (exponent < kCap) exponent = exponent * 10 + (c - '0');
  }
  if (negativeExponent) exponent = -exponent;
  if (t.hex) exponent /= 4;  // binary exponent in hex-digit steps

  std::int64_t lead;
  if (auto k = t.integer.find_first_not_of('0'); k != std::string::npos) {
    lead = static_cast<std::int64_t>(t.integer.size() - 1 - k);
  } else if (auto j = t.fraction.find_first_not_of('0'); j != std::string::npos) {
    lead = -static_cast<std::int64_t>(j + 1);
  } else {
    return false;
  }
  return lead + exponent >= 0;
}

}  // namespace

Error readInteger(std::string_view text, std::int64_t& out) {
  constexpr std::string_view kKind = "an integer";
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return invalidSyntax(text, kKind);
  for (std::size_t k = i; k < text.size(); ++k) {
    if (!isDigit(text[k])) return invalidSyntax(text, kKind);
  }
  // Magnitudes up to 2^63 fit in uint64; -2^63 is the one that int64 needs it for.
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    auto digit = static_cast<std::uint64_t>(text[i] - '0');
    if (magnitude > (limit - digit) / 10) return outOfRange(text, kKind);
    magnitude = magnitude * 10 + digit;
  }
  out = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return {};
}

Error readDecimal(std::string_view text, double& out) {
  constexpr std::string_view kKind = "a number";
  std::string_view word = text;
  bool negative = false;
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
    negative = word[0] == '-';
    word.remove_prefix(1);
  }
  if (equalsIgnoringCase(word, "inf") || equalsIgnoringCase(word, "infinity")) {
    out = negative ? -std::numeric_limits<double>::infinity()
                   : std::numeric_limits<double>::infinity();
    return {};
  }
  if (equalsIgnoringCase(text, "nan")) {
    out = std::numeric_limits<double>::quiet_NaN();
    return {};
  }

  FloatText parts;
  if (!splitFloat(text, parts)) return invalidSyntax(text, kKind);
  std::string plain = parts.integer + "." + parts.fraction;
  if (!parts.exponent.empty()) plain += (parts.hex ? "p" : "e") + parts.exponent;
  auto format = parts.hex ? std::chars_format::hex : std::chars_format::general;

  double value = 0;
  auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value, format);
  if (ec == std::errc::result_out_of_range) {
    if (tooLarge(parts)) return outOfRange(text, kKind);
    value = 0;  // below the smallest subnormal: the nearest double is zero
  } else if (ec != std::errc() || end != plain.data() + plain.size()) {
    return invalidSyntax(text, kKind);
  }
  out = parts.negative ? -value : value;
  return {};
}

std::string formatOneDecimal(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  // The largest double has 309 integer digits.
  std::array<char, 320> buffer;
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                 std::chars_format::fixed, 1);
  if (ec != std::errc()) return "NaN";  // cannot happen with this buffer
  return std::string(buffer.data(), end);
}

}  // namespace daikin::detail
