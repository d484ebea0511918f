/*
 * Checks the four code types: which texts their decoders take, how the values are displayed and
 * which URL setting they become. A row of a case table is one decoder call. Mode, FanDir and Fan
 * rows run through walk, while Power has a loop of its own; both want a refused text to return its
 * message and leave the earlier value alone. The last test bypasses the decoders, reading fresh
 * objects first and then values written straight into the field.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "api/values/fan.hpp"
#include "api/values/fan_dir.hpp"
#include "api/values/mode.hpp"
#include "api/values/power.hpp"

namespace daikin {
namespace {

// Both tails close the bracket that a case opens at (err=, so an expected message is complete only
// once one of them is appended.
constexpr const char* kSyntax = ": invalid syntax)";
constexpr const char* kRange = ": value out of range)";

// One decoder call: the text, and the display form after it or its error.
struct DecodeCase {
  std::string text;
  std::string want;   // display form on success
  std::string error;  // message on failure
};

// Code appears in no parameter, so callers must name it, while N comes from the array. ASSERT_*
// returns from the function, hence the void result, and a failed one skips the remaining cases.
template <class Code, class Decode, std::size_t N>
void walk(const DecodeCase (&cases)[N], Decode decode) {
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.text);
    Code code;
    // A code from the table, so that a refused text shows what it left alone.
    ASSERT_FALSE(decode(code, "3"));
    const std::string before = code.String();
    Error err = decode(code, c.text);
    if (c.error.empty()) {
      ASSERT_FALSE(err) << err.Message();
      EXPECT_EQ(code.String(), c.want);
    } else {
      ASSERT_TRUE(err);
      EXPECT_EQ(err.Message(), c.error);
      EXPECT_EQ(code.String(), before);
    }
  }
}

TEST(Power, TakesExactlyZeroOrOne) {
  const DecodeCase cases[] = {
      {"0", "Off", ""},
      {"1", "On", ""},
      {"01", "", "unknown pwr value: 01"},
      {"+1", "", "unknown pwr value: +1"},
      {" 1", "", "unknown pwr value:  1"},
      {"", "", "unknown pwr value: "},
      {"2", "", "unknown pwr value: 2"},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.text);
    Power power;
    // Starting from 1 rather than the default makes "0" show a real change, and a refused text
    // that reset the value would be caught.
    power.value = 1;
    Error err = power.decode(c.text);
    if (c.error.empty()) {
      ASSERT_FALSE(err);
      EXPECT_EQ(power.String(), c.want);
    } else {
      ASSERT_TRUE(err);
      EXPECT_EQ(err.Message(), c.error);
      EXPECT_EQ(power.value, 1);
    }
  }
}

TEST(Mode, TakesIntegerTextsOfItsTable) {
  // There are two kinds of error: "3 " is no integer and so invalid, while -1 parses and is merely
  // unknown. Since the number is what counts, +3 and 03 both mean Cool.
  const DecodeCase cases[] = {
      {"0", "Auto", ""},
      {"1", "Auto (1)", ""},
      {"2", "Dehumidify", ""},
      {"+3", "Cool", ""},
      {"03", "Cool", ""},
      {"4", "Heat", ""},
      {"6", "Fan", ""},
      {"7", "Auto (7)", ""},
      {"5", "", "unknown mode value: 5"},
      {"9", "", "unknown mode value: 9"},
      {"-1", "", "unknown mode value: -1"},
      {"", "", std::string("invalid mode value:  (err=cannot read \"\" as an integer") + kSyntax},
      {" 3", "",
       std::string("invalid mode value:  3 (err=cannot read \" 3\" as an integer") + kSyntax},
      {"3 ", "",
       std::string("invalid mode value: 3  (err=cannot read \"3 \" as an integer") + kSyntax},
      {"99999999999999999999", "",
       std::string("invalid mode value: 99999999999999999999 (err=cannot read "
                   "\"99999999999999999999\" as an integer") +
           kRange},
  };
  walk<Mode>(cases, [](Mode& m, std::string_view t) { return m.Decode(t); });
}

TEST(FanDir, TakesIntegerTextsOfItsTable) {
  const DecodeCase cases[] = {
      {"0", "Stopped", ""},
      {"1", "Vertical", ""},
      {"2", "Horizontal", ""},
      {"3", "Both", ""},
      {"4", "", "unknown f_dir value: 4"},
      {"x", "",
       std::string("invalid f_dir value: x (err=cannot read \"x\" as an integer") + kSyntax},
  };
  walk<FanDir>(cases, [](FanDir& f, std::string_view t) { return f.decode(t); });
}

TEST(Fan, TakesTheCodesOfItsTableExactly) {
  // Fan codes are matched as text, so 03 is refused here though Mode takes it. The displayed speed
  // is two below the digit: 3 shows as 1 and 7 as 5.
  const DecodeCase cases[] = {
      {"A", "Auto", ""},
      {"B", "Silent", ""},
      {"3", "1", ""},
      {"4", "2", ""},
      {"5", "3", ""},
      {"6", "4", ""},
      {"7", "5", ""},
      {"a", "", "unknown fan value: a"},
      {"03", "", "unknown fan value: 03"},
      {"A ", "", "unknown fan value: A "},
      {"", "", "unknown fan value: "},
      {"2", "", "unknown fan value: 2"},
  };
  walk<Fan>(cases, [](Fan& f, std::string_view t) { return f.Decode(t); });
}

TEST(Codes, UnknownAndNeverDecodedCodes) {
  Power power;
  Mode mode;
  Fan fan;
  FanDir fanDir;
  EXPECT_EQ(power.String(), "Off");
  EXPECT_EQ(mode.String(), "Auto");
  EXPECT_EQ(fan.String(), "Unknown Fan []");
  EXPECT_EQ(fanDir.String(), "Stopped");
  EXPECT_EQ(power.setUrlValues(), "pow=0");
  EXPECT_EQ(mode.setUrlValues(), "mode=0");
  EXPECT_EQ(fan.setUrlValues(), "f_rate=");
  EXPECT_EQ(fanDir.setUrlValues(), "f_dir=0");

  // Values outside the tables are still written out: 9 is displayed as unknown, yet becomes
  // f_dir=9.
  power.value = 2;
  mode.value = -5;
  fan.value = std::string(1, 'Z');  // a literal here trips GCC 12's -Wrestrict at -O3
  fanDir.value = 9;
  EXPECT_EQ(power.String(), "Unknown Power [2]");
  EXPECT_EQ(mode.String(), "Unknown Mode [-5]");
  EXPECT_EQ(fan.String(), "Unknown Fan [Z]");
  EXPECT_EQ(fanDir.String(), "Unknown FanDir [9]");
  EXPECT_EQ(power.setUrlValues(), "pow=2");
  EXPECT_EQ(mode.setUrlValues(), "mode=-5");
  EXPECT_EQ(fan.setUrlValues(), "f_rate=Z");
  EXPECT_EQ(fanDir.setUrlValues(), "f_dir=9");
}

}  // namespace
}  // namespace daikin
