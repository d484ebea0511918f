#include "api/values/numbers.hpp"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "pkg/text/hex.hpp"
#include "pkg/text/quote.hpp"

namespace daikin::detail {
namespace {

Error invalidSyntax(std::string_view text, std::string_view kind) {
  return Error::New("cannot read " + text::Quote(text::CutShort(text)) + " as " +
                    std::string(kind) + ": invalid syntax");
}

Error outOfRange(std::string_view text, std::string_view kind) {
  return Error::New("cannot read " + text::Quote(text::CutShort(text)) + " as " +
                    std::string(kind) + ": value out of range");
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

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
  auto digit = [hex](char c) { return hex ? text::HexDigit(c) >= 0 : isDigit(c); };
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

// The plain form units send, an optional sign and digits with at most one
// point: when the digits make an integer below 2^53 with at most 22 of them
// after the point, that integer and the power of ten are exact doubles, and
// their quotient is the correctly rounded value. False for any other text.
bool readShortDecimal(std::string_view text, double& out) {
  static constexpr std::array<double, 23> kPowersOfTen = {
      1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr std::uint64_t kExact = std::uint64_t{1} << 53;
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::uint64_t digits = 0;
  std::size_t count = 0;
  std::size_t afterPoint = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (text[i] == '.' && !point) {
      point = true;
      continue;
    }
    if (!isDigit(text[i])) return false;
    digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (digits >= kExact) return false;
    ++count;
    if (point) ++afterPoint;
  }
  if (count == 0 || afterPoint >= kPowersOfTen.size()) return false;
  const double value = static_cast<double>(digits) / kPowersOfTen[afterPoint];
  out = negative ? -value : value;
  return true;
}

// strtod in the C locale, whatever the process's locale: correctly rounded,
// and unlike from_chars it needs no libm, which would cost every start of the
// program the loading of one more shared library.
double readCLocale(const std::string& text, const char*& end) {
  static const locale_t kC = newlocale(LC_ALL_MASK, "C", locale_t{});
  char* stop = nullptr;
  // glibc gives "C" without allocating; should it fail, the process's own
  // locale, which brisko leaves at "C", has to do.
  const double value =
      kC != locale_t{} ? strtod_l(text.c_str(), &stop, kC) : std::strtod(text.c_str(), &stop);
  end = stop;
  return value;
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
  if (readShortDecimal(text, out)) return {};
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
  std::string plain = (parts.hex ? "0x" : "") + parts.integer + "." + parts.fraction;
  if (!parts.exponent.empty()) plain += (parts.hex ? "p" : "e") + parts.exponent;

  const char* end = nullptr;
  errno = 0;
  const double value = readCLocale(plain, end);
  if (end != plain.c_str() + plain.size()) return invalidSyntax(text, kKind);
  // Out of range both ways: too large gives infinity, too small the nearest
  // subnormal or zero, which is the value wanted.
  if (errno == ERANGE && std::isinf(value)) return outOfRange(text, kKind);
  out = parts.negative ? -value : value;
  return {};
}

std::string formatOneDecimal(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  // fmt rounds the exact value as to_chars does, ignores the locale, and
  // unlike to_chars needs no libm (see readCLocale).
  return fmt::format("{:.1f}", value);
}

}  // namespace daikin::detail
