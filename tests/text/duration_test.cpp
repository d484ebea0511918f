#include "pkg/text/duration.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using std::chrono::milliseconds;

TEST(ParseDuration, SumsNumbersWithUnits) {
  struct Case {
    std::string text;
    long long ms;
  };
  const Case cases[] = {
      {"30s", 30'000},
      {"5m", 300'000},
      {"1h30m", 5'400'000},
      {"1h30m15s", 5'415'000},
      {"250ms", 250},
      {"1m500ms", 60'500},
      {"1.5h", 5'400'000},
      {".5s", 500},
      {"5.s", 5000},
      {"0.0015s", 1},  // a fraction of a millisecond is dropped
      {"1.99999999999999999999s", 1999},
      {"0s", 0},
      {"000000000000000000000000000001s", 1000},  // leading zeros never overflow
      {"2s3s", 5000},                             // Go sums repeated units too
      {"8760h", 8760LL * 3'600'000},
      {"8759h60m", 8760LL * 3'600'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    milliseconds got{-1};
    auto err = text::ParseDuration(c.text, got);
    ASSERT_FALSE(err) << err.Message();
    EXPECT_EQ(got.count(), c.ms);
  }
}

TEST(ParseDuration, RefusesOtherTextAndSaysWhy) {
  const std::string notOne = "not a duration such as 30s, 5m or 1h30m";
  const std::string tooLong = "at most 8760h";
  struct Case {
    std::string text;
    std::string reason;
  };
  const Case cases[] = {
      {"", notOne},
      {"30", notOne},  // no unit
      {"s", notOne},
      {".s", notOne},
      {"-5s", notOne},
      {"+5s", notOne},
      {"5 s", notOne},
      {" 5s", notOne},
      {"5s ", notOne},
      {"5S", notOne},
      {"5d", notOne},
      {"5us", notOne},
      {"1h30", notOne},  // the last number has no unit
      {"1..5s", notOne},
      {"8760h1ms", tooLong},
      {"8761h", tooLong},
      {"99999999999999999999999h", tooLong},
      {"9223372036854775807ms", tooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    milliseconds got{-1};
    auto err = text::ParseDuration(c.text, got);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Message(), c.reason);
    EXPECT_EQ(got.count(), -1);  // nothing stored
  }
}

}  // namespace
