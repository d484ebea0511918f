#include "api/values/numbers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "pkg/text/quote.hpp"

namespace daikin::detail {
namespace {

constexpr const char* kIntSyntax = " as an integer: invalid syntax";
constexpr const char* kIntRange = " as an integer: value out of range";
constexpr const char* kNumSyntax = " as a number: invalid syntax";
constexpr const char* kNumRange = " as a number: value out of range";

TEST(ReadInteger, AcceptsSignedDecimalDigits) {
  struct Case {
    std::string text;
    std::int64_t want;
  };
  const Case cases[] = {
      {"0", 0},
      {"-0", 0},
      {"+3", 3},
      {"03", 3},
      {"-24", -24},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"000000000000000000000000042", 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::int64_t got = 7;
    EXPECT_FALSE(readInteger(c.text, got));
    EXPECT_EQ(got, c.want);
  }
}

TEST(ReadInteger, RefusesWithTheReason) {
  struct Case {
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"", std::string("cannot read \"\"") + kIntSyntax},
      {"+", std::string("cannot read \"+\"") + kIntSyntax},
      {"-", std::string("cannot read \"-\"") + kIntSyntax},
      {" 1", std::string("cannot read \" 1\"") + kIntSyntax},
      {"1 ", std::string("cannot read \"1 \"") + kIntSyntax},
      {"1_000", std::string("cannot read \"1_000\"") + kIntSyntax},
      {"0x1", std::string("cannot read \"0x1\"") + kIntSyntax},
      {"1.0", std::string("cannot read \"1.0\"") + kIntSyntax},
      {"+-1", std::string("cannot read \"+-1\"") + kIntSyntax},
      {"\xd9\xa3", std::string("cannot read \"\xd9\xa3\"") + kIntSyntax},  // Arabic-Indic three
      {"\n", std::string("cannot read \"\\n\"") + kIntSyntax},
      {"99999999999999999999x", std::string("cannot read \"99999999999999999999x\"") + kIntSyntax},
      {"9223372036854775808", std::string("cannot read \"9223372036854775808\"") + kIntRange},
      {"-9223372036854775809", std::string("cannot read \"-9223372036854775809\"") + kIntRange},
      {"99999999999999999999", std::string("cannot read \"99999999999999999999\"") + kIntRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::int64_t got = 7;
    Error err = readInteger(c.text, got);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Message(), c.want);
    EXPECT_EQ(got, 7);
  }
}

TEST(ReadDecimal, AcceptsDecimalHexAndWords) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string text;
    double want;
  };
  const Case cases[] = {
      {"24", 24},
      {"+24", 24},
      {"2.4e1", 24},
      {"240E-1", 24},
      {"-7.0", -7},
      {".5", 0.5},
      {"5.", 5},
      {"0.1", 0.1},
      {"1_000.5", 1000.5},
      {"1_0.0_1", 10.01},
      {"1e1_0", 1e10},
      {"0x1.8p1", 3},
      {"0X1P-2", 0.25},
      {"0x1e2p0", 482},
      {"0x.8p0", 0.5},
      {"0x1_0p0", 16},
      // Ties go to even; one more bit past the tie rounds up.
      {"0x1.00000000000008p0", 1},
      {"0x1.00000000000008000001p0", 1 + 0x1p-52},
      {"4.9e-324", std::numeric_limits<double>::denorm_min()},
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
      {"0e99999999999999999999", 0},
      {"inf", kInf},
      {"+Inf", kInf},
      {"-infinity", -kInf},
      {"INFINITY", kInf},
      {"1" + std::string(300, '0'), 1e300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double got = 7;
    EXPECT_FALSE(readDecimal(c.text, got));
    EXPECT_EQ(got, c.want);
  }
}

TEST(ReadDecimal, NanInAnyCase) {
  for (const char* text : {"nan", "NaN", "NAN"}) {
    SCOPED_TRACE(text);
    double got = 7;
    EXPECT_FALSE(readDecimal(text, got));
    EXPECT_TRUE(std::isnan(got));
  }
}

TEST(ReadDecimal, TooSmallGivesSignedZero) {
  struct Case {
    std::string text;
    bool negative;
  };
  const Case cases[] = {
      {"1e-400", false},
      {"-1e-400", true},
      {"2.4e-324", false},
      {"0.000000000000000000000000000000000000000000000001e-300", false},
      {"1e-99999999999999999999", false},
      {"0x1p-1080", false},
      {"-0x1p-99999999999999999999", true},
      {"0." + std::string(400, '0') + "1", false},
      {"-." + std::string(400, '0') + "1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double got = 7;
    EXPECT_FALSE(readDecimal(c.text, got));
    EXPECT_EQ(got, 0);
    EXPECT_EQ(std::signbit(got), c.negative);
  }
}

TEST(ReadDecimal, RefusesWithTheReason) {
  struct Case {
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"", kNumSyntax},
      {"+", kNumSyntax},
      {".", kNumSyntax},
      {"-.", kNumSyntax},
      {"e5", kNumSyntax},
      {"1e", kNumSyntax},
      {"1e+", kNumSyntax},
      {"1.2.3", kNumSyntax},
      {" 24", kNumSyntax},
      {"24 ", kNumSyntax},
      {"1__0", kNumSyntax},
      {"_1", kNumSyntax},
      {"1_", kNumSyntax},
      {"1_.5", kNumSyntax},
      {"1._5", kNumSyntax},
      {"1_e5", kNumSyntax},
      {"0x_1p0", kNumSyntax},
      {"0x1.8", kNumSyntax},
      {"0x", kNumSyntax},
      {"0xp1", kNumSyntax},
      {"0x1p", kNumSyntax},
      {"1p1", kNumSyntax},
      {"+nan", kNumSyntax},
      {"-nan", kNumSyntax},
      {"nan(1)", kNumSyntax},
      {"infin", kNumSyntax},
      {"M", kNumSyntax},
      {"abc", kNumSyntax},
      {"1,5", kNumSyntax},
      {"1e400", kNumRange},
      {"-1e400", kNumRange},
      {"1.7976931348623159e308", kNumRange},
      {"0x1p1080", kNumRange},
      {"1e99999999999999999999", kNumRange},
      {"0.0000001e99999999999999999999", kNumRange},
      {"1" + std::string(400, '0'), kNumRange},
      {"-" + std::string(309, '9') + ".5", kNumRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double got = 7;
    Error err = readDecimal(c.text, got);
    ASSERT_TRUE(err);
    // What a unit sent is quoted at most 40 bytes long.
    EXPECT_EQ(err.Message(), "cannot read \"" + text::CutShort(c.text) + "\"" + c.reason);
    EXPECT_EQ(got, 7);
  }
}

TEST(FormatOneDecimal, RoundsTheExactValueHalvesToEven) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    std::string want;
  };
  const Case cases[] = {
      {22, "22.0"},
      {21.75, "21.8"},  // exact half, odd digit before it
      {22.25, "22.2"},  // exact half, even digit before it
      {0.25, "0.2"},
      {0.05, "0.1"},  // the double lies just above 0.05
      {0.35, "0.3"},  // the double lies just below 0.35
      {0.15, "0.1"},  // the double lies just below 0.15
      {-2.4, "-2.4"},
      {-1.04, "-1.0"},
      {-0.04, "-0.0"},
      {0, "0.0"},
      {1e21, "1000000000000000000000.0"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {kInf, "+Inf"},
      {-kInf, "-Inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(formatOneDecimal(c.value), c.want);
  }
  EXPECT_EQ(formatOneDecimal(std::numeric_limits<double>::max()).size(), 309u + 2);
}

}  // namespace
}  // namespace daikin::detail
