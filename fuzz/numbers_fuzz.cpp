// The number readers and the one-decimal writer, each checked against the C
// library: std::from_chars for integers, strtod for decimals, printf for the
// fixed-point text.

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "api/values/numbers.hpp"
#include "fuzz/fuzz_check.hpp"
#include "pkg/text/quote.hpp"

namespace {

using daikin::detail::formatOneDecimal;
using daikin::detail::readDecimal;
using daikin::detail::readInteger;

// The hex flag lets the exponent of a hex number be held to decimal digits while its mantissa
// takes letters too.
bool isDigit(char c, bool hex) {
  if (c >= '0' && c <= '9') return true;
  return hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

// Only a is folded, so b must already be lower case. The cast keeps bytes above 127 from reaching
// std::tolower as negative values, which it does not allow.
bool equalsFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return true;
}

std::string failure(std::string_view text, std::string_view kind, std::string_view reason) {
  return "cannot read " + text::Quote(text::CutShort(text)) + " as " + std::string(kind) + ": " +
         std::string(reason);
}

void checkInteger(std::string_view text) {
  // The 42 is a marker: a refused text must leave the output as it was, which the checks below
  // look for.
  std::int64_t got = 42;
  daikin::Error err = readInteger(text, got);

  std::string_view digits = text;
  // Just one sign is taken off, so "+-5" leaves "-5" and fails the digit test, and a lone "+"
  // leaves nothing.
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  bool syntax = !digits.empty();
  for (char c : digits) syntax = syntax && isDigit(c, false);
  if (!syntax) {
    FUZZ_CHECK(err && err.Message() == failure(text, "an integer", "invalid syntax"));
    FUZZ_CHECK(got == 42);
    return;
  }
  // from_chars takes a minus sign but no plus.
  std::string_view plain = text[0] == '+' ? text.substr(1) : text;
  std::int64_t want = 0;
  auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), want);
  // This holds on overflow too: for 9223372036854775808 from_chars still moves end past every
  // digit, reports result_out_of_range and leaves want alone.
  FUZZ_CHECK(end == plain.data() + plain.size());
  if (ec == std::errc::result_out_of_range) {
    FUZZ_CHECK(err && err.Message() == failure(text, "an integer", "value out of range"));
    FUZZ_CHECK(got == 42);
    return;
  }
  FUZZ_CHECK(!err);
  FUZZ_CHECK(got == want);
}

// The text rewritten for strtod (sign, 0x, digits without underscores), or
// false when it is no decimal number text: digits with at most one point,
// single underscores between two digits, an exponent (required after a hex
// mantissa), nothing else.
bool plainDecimal(std::string_view text, std::string& out) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) out += text[i++];
  bool hex = false;
  // Here i is at most 1 and never above n, so the unsigned n - i cannot wrap.
  if (n - i >= 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    out += "0x";
    i += 2;
  }
  // Moves the shared i forward and appends to out as it goes. "1_000.5" appends "1000.5" and
  // returns 5; zero means no digits or a misplaced underscore.
  auto digitsFrom = [&](bool hexDigits, bool allowPoint) {
    std::size_t count = 0;
    bool point = false;
    for (; i < n; ++i) {
      char c = text[i];
      if (isDigit(c, hexDigits)) {
        ++count;
        out += c;
      } else if (c == '_') {
        // Neighbours are looked up in text, since out has lost its underscores. "1__0" and "1_.5"
        // both fail here, whatever was counted before.
        if (!(i > 0 && isDigit(text[i - 1], hexDigits) && i + 1 < n &&
              isDigit(text[i + 1], hexDigits))) {
          return std::size_t{0};
        }
      } else if (c == '.' && allowPoint && !point) {
        point = true;
        out += c;
      } else {
        // Leaves i on the stopping character, for the exponent test or the final i == n: "1.2.3"
        // stops at its second point and is refused there.
        break;
      }
    }
    return count;
  };
  // A digit on either side of the point is enough: ".5" and "5." pass, "." and "0x" do not.
  if (digitsFrom(hex, true) == 0) return false;
  // In a hex mantissa "e" is itself a digit, so only "p" can start the exponent.
  if (i < n && std::tolower(static_cast<unsigned char>(text[i])) == (hex ? 'p' : 'e')) {
    out += text[i++];
    if (i < n && (text[i] == '+' || text[i] == '-')) out += text[i++];
    if (digitsFrom(false, false) == 0) return false;
  } else if (hex) {
    return false;
  }
  return i == n;
}

bool sameDouble(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  // Comparing bytes tells -0.0 from 0.0, which == would not.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void checkDecimal(std::string_view text) {
  double got = 42;
  daikin::Error err = readDecimal(text, got);

  std::string_view word = text;
  bool negative = false;
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
    negative = word[0] == '-';
    word.remove_prefix(1);
  }
  if (equalsFolded(word, "inf") || equalsFolded(word, "infinity")) {
    FUZZ_CHECK(!err && std::isinf(got) && std::signbit(got) == negative);
    return;
  }
  // Compares the whole text, not word, so a signed "+nan" goes on to be refused as invalid syntax.
  if (equalsFolded(text, "nan")) {
    FUZZ_CHECK(!err && std::isnan(got));
    return;
  }
  std::string plain;
  if (!plainDecimal(text, plain)) {
    FUZZ_CHECK(err && err.Message() == failure(text, "a number", "invalid syntax"));
    FUZZ_CHECK(got == 42);
    return;
  }
  // strtod sets errno on a range error but never clears it, so an old ERANGE would be mistaken for
  // a new one.
  errno = 0;
  char* end = nullptr;
  double want = std::strtod(plain.c_str(), &end);
  FUZZ_CHECK(end == plain.c_str() + plain.size());
  // ERANGE may also come with underflow: "1e400" is infinite and must be refused, while "1e-400"
  // must be read as the tiny or zero value strtod gives.
  if (errno == ERANGE && std::isinf(want)) {
    FUZZ_CHECK(err && err.Message() == failure(text, "a number", "value out of range"));
    FUZZ_CHECK(got == 42);
    return;
  }
  FUZZ_CHECK(!err);
  FUZZ_CHECK(sameDouble(got, want));
}

void checkOneDecimal(double value) {
  std::string got = formatOneDecimal(value);
  if (std::isnan(value)) {
    FUZZ_CHECK(got == "NaN");
    return;
  }
  if (std::isinf(value)) {
    FUZZ_CHECK(got == (value > 0 ? "+Inf" : "-Inf"));
    return;
  }
  // The longest text is the lowest double's: a sign, 309 digits, the point, one decimal and the
  // NUL, 313 bytes.
  char want[400];
  int n = std::snprintf(want, sizeof want, "%.1f", value);
  FUZZ_CHECK(n > 0 && static_cast<std::size_t>(n) < sizeof want);
  FUZZ_CHECK(got == want);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::AsText(data, size);
  checkInteger(text);
  checkDecimal(text);
  if (double value = 0; !readDecimal(text, value)) checkOneDecimal(value);
  // Every bit pattern, subnormals and the largest doubles among them.
  if (size >= sizeof(double)) {
    double raw = 0;
    // Copied because data need not be aligned for a double.
    std::memcpy(&raw, data, sizeof raw);
    checkOneDecimal(raw);
  }
  return 0;
}
