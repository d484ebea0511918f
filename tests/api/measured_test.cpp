/*
 * Checks how temperature, humidity and energy readings are turned from a unit's text into values,
 * and back into display text and query pairs. Tables of input texts go through walk, which decodes
 * each under a key into a value that already holds a reading, then checks either the new state or
 * the error and the untouched old state. Further tests set targets by hand and look at the
 * key=value pair built from them.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "api/values/humidity.hpp"
#include "api/values/kwh.hpp"
#include "api/values/temperature.hpp"

namespace daikin {
namespace {

// A decode under a key: the display form after it, or its error (and then the
// value must be as it was).
struct Case {
  std::string text;
  std::string want;
  std::string error;
};

// The array size is deduced, so a table of any length can be passed. The key also appears inside
// the expected Temperature and Humidity errors, so it must match the one written in their tables.
template <class Value, std::size_t N>
void walk(const std::string& key, const Case (&cases)[N]) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Value value;
    // Gives the value a known key and number first. A failed decode that had already stored part
    // of its result would then be caught by the last two checks.
    ASSERT_FALSE(value.decode("before", "3"));
    Error err = value.decode(key, c.text);
    if (c.error.empty()) {
      ASSERT_FALSE(err) << err.Message();
      EXPECT_EQ(value.String(), c.want);
      EXPECT_EQ(value.param, key);
    } else {
      ASSERT_TRUE(err);
      EXPECT_EQ(err.Message(), c.error);
      EXPECT_EQ(value.param, "before");
      EXPECT_EQ(value.value, 3);
    }
  }
}

// The inner message of the number reader, which the value types put after their own prefix. The
// text is inserted unescaped, so it suits inputs without control characters.
std::string numberError(const std::string& text, const char* reason) {
  return "cannot read \"" + text + "\" as a number: " + reason;
}

TEST(Temperature, DecodesReadingsAndNoReading) {
  // A reading of exactly -1 stands for no reading, however it is written, while -1.04 is a real
  // value that merely displays as -1.0. Exact halves round to the even digit: 21.75 shows 21.8 and
  // 22.25 shows 22.2. The dash and M forms match as whole, case-sensitive texts, so m and --- are
  // errors.
  const Case cases[] = {
      {"--", "N/A", ""},
      {"-", "N/A", ""},  // outside, while the unit is switched off
      {"M", "N/A", ""},  // target, while dehumidifying
      {"-1", "N/A", ""},
      {"-1.0", "N/A", ""},
      {"-1.04", "-1.0", ""},
      {"24", "24.0", ""},
      {"+24", "24.0", ""},
      {"2.4e1", "24.0", ""},
      {"-7.0", "-7.0", ""},
      {"21.75", "21.8", ""},
      {"22.25", "22.2", ""},
      {"nan", "NaN", ""},
      {"-inf", "-Inf", ""},
      {" 24", "", "Temperature: error parsing otemp= 24: " + numberError(" 24", "invalid syntax")},
      {"", "", "Temperature: error parsing otemp=: " + numberError("", "invalid syntax")},
      {"m", "", "Temperature: error parsing otemp=m: " + numberError("m", "invalid syntax")},
      {"---", "", "Temperature: error parsing otemp=---: " + numberError("---", "invalid syntax")},
      {"N/A", "", "Temperature: error parsing otemp=N/A: " + numberError("N/A", "invalid syntax")},
      {"1e400", "",
       "Temperature: error parsing otemp=1e400: " + numberError("1e400", "value out of range")},
  };
  walk<Temperature>("otemp", cases);
}

TEST(Temperature, SetKeepsTheKeyForTheQueryPair) {
  // With no decode before it there is no key, so the pair begins with the equals sign.
  Temperature fresh;
  EXPECT_EQ(fresh.String(), "0.0");
  EXPECT_EQ(fresh.setUrlValues(), "=0.0");
  ASSERT_FALSE(fresh.Set("22"));
  EXPECT_EQ(fresh.String(), "22.0");
  EXPECT_EQ(fresh.setUrlValues(), "=22.0");

  Temperature target;
  ASSERT_FALSE(target.decode("stemp", "24.0"));
  ASSERT_FALSE(target.Set("21.5"));
  EXPECT_EQ(target.setUrlValues(), "stemp=21.5");
  // A refused target names the stored key in its error and leaves the earlier 21.5 in place.
  Error err = target.Set("abc");
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(),
            "Temperature: error parsing stemp=abc: " + numberError("abc", "invalid syntax"));
  EXPECT_EQ(target.setUrlValues(), "stemp=21.5");
  ASSERT_FALSE(target.Set("M"));
  EXPECT_EQ(target.setUrlValues(), "stemp=N/A");
}

// Units take whole and half degrees and ignore other targets.
TEST(Temperature, SetTakesTheNearestHalfDegree) {
  struct Target {
    std::string text;
    std::string shown;
    bool rounded;
  };
  // Halfway cases go up: 21.25 becomes 21.5, and -0.25 becomes 0.0 without a minus sign. Further
  // out, -0.3 is nearer to -0.5. NaN and no reading pass through and don't count as rounded.
  const Target cases[] = {
      {"21.7", "21.5", true},  {"21.75", "22.0", true}, {"21.25", "21.5", true},
      {"21.24", "21.0", true}, {"21.5", "21.5", false}, {"22", "22.0", false},
      {"-0.25", "0.0", true},  {"-0.3", "-0.5", true},  {"nan", "NaN", false},
      {"--", "N/A", false},
  };
  for (const Target& c : cases) {
    SCOPED_TRACE(c.text);
    Temperature target{0, "stemp"};
    // Starts as the opposite of the expected flag, so Set has to write it in both cases.
    bool rounded = !c.rounded;
    ASSERT_FALSE(target.Set(c.text, rounded));
    EXPECT_EQ(target.String(), c.shown);
    EXPECT_EQ(rounded, c.rounded);
    EXPECT_EQ(target.param, "stemp");
  }
  // Too large to double, and whole already.
  Temperature huge{0, "stemp"};
  bool rounded = true;
  ASSERT_FALSE(huge.Set("1.7e308", rounded));
  EXPECT_EQ(huge.value, 1.7e308);
  EXPECT_FALSE(rounded);
}

TEST(Humidity, DecodesIntegersKeptIn32Bits) {
  const std::string integer = " as an integer: ";
  // Just the low 32 bits are kept, as a signed number. 4294967346 is 2^32 + 50 and gives 50;
  // 4294967295 becomes -1 and so shows as no reading. A number too large for 64 bits is refused
  // instead of wrapped. M means nothing here, unlike for a temperature.
  const Case cases[] = {
      {"--", "N/A", ""},
      {"-", "N/A", ""},
      {"50", "50", ""},
      {"-1", "N/A", ""},
      {"0", "0", ""},
      {"4294967295", "N/A", ""},
      {"2147483648", "-2147483648", ""},
      {"-2147483649", "2147483647", ""},
      {"4294967346", "50", ""},
      {"50.5", "",
       "Humidity: error parsing shum=50.5: cannot read \"50.5\"" + integer + "invalid syntax"},
      {"AUTO", "",
       "Humidity: error parsing shum=AUTO: cannot read \"AUTO\"" + integer + "invalid syntax"},
      {"M", "", "Humidity: error parsing shum=M: cannot read \"M\"" + integer + "invalid syntax"},
      {"99999999999999999999", "",
       "Humidity: error parsing shum=99999999999999999999: cannot read \"99999999999999999999\"" +
           integer + "value out of range"},
  };
  walk<Humidity>("shum", cases);
}

TEST(Humidity, QueryPair) {
  Humidity fresh;
  EXPECT_EQ(fresh.setUrlValues(), "=0");
  Humidity none;
  ASSERT_FALSE(none.decode("shum", "--"));
  EXPECT_EQ(none.setUrlValues(), "shum=N/A");
  Humidity read;
  ASSERT_FALSE(read.decode("shum", "45"));
  EXPECT_EQ(read.setUrlValues(), "shum=45");
}

TEST(KWattHours, DecodesDashAsMinusOneShownPlainly) {
  // A single dash is stored as -1 and shown as a number, not as N/A, and a double dash is an
  // error. The error text leaves out the key, although a successful decode still stores it.
  const Case cases[] = {
      {"-", "-1.0", ""},
      {"12.3", "12.3", ""},
      {"0", "0.0", ""},
      {"-2.4", "-2.4", ""},
      {"--", "", "error parsing watt hours=--: " + numberError("--", "invalid syntax")},
      {"", "", "error parsing watt hours=: " + numberError("", "invalid syntax")},
      {"1e400", "",
       "error parsing watt hours=1e400: " + numberError("1e400", "value out of range")},
  };
  walk<KWattHours>("curr_day_cool", cases);
}

}  // namespace
}  // namespace daikin
