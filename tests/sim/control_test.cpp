#include "cmd/brisko-sim/control.hpp"

#include <gtest/gtest.h>

#include <string>

#include "cmd/brisko-sim/random.hpp"

namespace sim {
namespace {

ControlSettings applied(const std::string& text, bool& accepted) {
  ControlSettings settings;
  auto query = ParseQuery(text);
  accepted = query && ApplyControl(settings, *query, Missing::kRefuse);
  return settings;
}

TEST(ApplyControl, AcceptsWhatUnitsAccept) {
  struct Case {
    std::string query;
    int power, mode, temp_tenths, humidity;
    std::string fan;
    int fan_dir;
  };
  // From the defaults: on, cool at 24.0, fan A, louvre 0; fan mode remembers
  // 25.0, dehumidify 25.0 and 50 %.
  const Case cases[] = {
      {"pow=1&mode=3&f_rate=A&f_dir=0&stemp=22.0&shum=0", 1, 3, 220, 0, "A", 0},
      {"pow=0&mode=4&f_rate=B&f_dir=3&stemp=10.0&shum=0", 0, 4, 100, 0, "B", 3},
      {"pow=1&mode=4&f_rate=7&f_dir=1&stemp=31.0&shum=0", 1, 4, 310, 0, "7", 1},
      {"pow=1&mode=0&f_rate=3&f_dir=2&stemp=18&shum=0", 1, 0, 180, 0, "3", 2},
      {"pow=1&mode=7&stemp=30.0&shum=N/A", 1, 7, 300, 0, "A", 0},
      {"pow=1&mode=7&stemp=25.0&shum=AUTO", 1, 7, 250, 0, "A", 0},
      {"pow=1&mode=1&stemp=22.5&shum=--", 1, 1, 225, 0, "A", 0},
      {"pow=1&mode=6&f_rate=5&f_dir=1&stemp=--&shum=--", 1, 6, 250, 0, "5", 1},
      {"pow=1&mode=6&stemp=N/A&shum=N/A", 1, 6, 250, 0, "A", 0},
      {"pow=1&mode=6&stemp=M&shum=M", 1, 6, 250, 0, "A", 0},
      {"pow=1&mode=6&stemp=26.0&shum=0", 1, 6, 260, 0, "A", 0},
      {"pow=1&mode=2&stemp=M&shum=55", 1, 2, 250, 55, "A", 0},
      {"pow=1&mode=2&stemp=--&shum=40", 1, 2, 250, 40, "A", 0},
      {"pow=1&mode=2&stemp=N/A&shum=0", 1, 2, 250, 0, "A", 0},
      {"pow=1&mode=2&stemp=20.0&shum=100", 1, 2, 200, 100, "A", 0},
      // What a client sends for a record read without stemp and shum keys,
      // with those keys given again, and keys a unit does not know.
      {"pow=1&mode=3&f_rate=A&f_dir=0&stemp=23.0&shum=0&=0.0&=0&adv=&b_mode=9", 1, 3, 230, 0, "A",
       0},
      {"shum=0&stemp=99.0&pow=1&mode=3&stemp=25.5", 1, 3, 255, 0, "A", 0},
      // Without shum, as homebridge-daikin wrote to a unit that took it: the
      // mode's own is kept.
      {"pow=0&mode=4&stemp=21", 0, 4, 210, 0, "A", 0},
      {"pow=1&mode=2&stemp=M", 1, 2, 250, 50, "A", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    bool accepted = false;
    ControlSettings got = applied(c.query, accepted);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(got.power, c.power);
    EXPECT_EQ(got.mode, c.mode);
    EXPECT_EQ(got.Current().temp_tenths, c.temp_tenths);
    EXPECT_EQ(got.Current().humidity, c.humidity);
    EXPECT_EQ(got.Current().fan, c.fan);
    EXPECT_EQ(got.Current().fan_dir, c.fan_dir);
  }
}

TEST(ApplyControl, RefusesAndChangesNothing) {
  const char* cases[] = {
      // A required key left out.
      "mode=3&stemp=22.0&shum=0",
      "pow=1&stemp=22.0&shum=0",
      "pow=1&mode=3&shum=0",
      "",
      // Codes a unit does not know.
      "pow=2&mode=3&stemp=22.0&shum=0",
      "pow=01&mode=3&stemp=22.0&shum=0",
      "pow=&mode=3&stemp=22.0&shum=0",
      "pow=1&mode=5&stemp=22.0&shum=0",
      "pow=1&mode=8&stemp=22.0&shum=0",
      "pow=1&mode=03&stemp=22.0&shum=0",
      "pow=1&mode=-1&stemp=22.0&shum=0",
      "pow=1&mode=3&stemp=22.0&shum=0&f_rate=a",
      "pow=1&mode=3&stemp=22.0&shum=0&f_rate=2",
      "pow=1&mode=3&stemp=22.0&shum=0&f_rate=8",
      "pow=1&mode=3&stemp=22.0&shum=0&f_rate=AA",
      "pow=1&mode=3&stemp=22.0&shum=0&f_rate=",
      "pow=1&mode=3&stemp=22.0&shum=0&f_dir=4",
      "pow=1&mode=3&stemp=22.0&shum=0&f_dir=01",
      "pow=1&mode=3&stemp=22.0&shum=0&f_dir=",
      // A target temperature the mode does not allow.
      "pow=1&mode=3&stemp=N/A&shum=0",
      "pow=1&mode=3&stemp=--&shum=0",
      "pow=1&mode=4&stemp=M&shum=0",
      "pow=1&mode=0&stemp=N/A&shum=0",
      "pow=1&mode=3&stemp=17.5&shum=0",
      "pow=1&mode=3&stemp=32.5&shum=0",
      "pow=1&mode=4&stemp=9.5&shum=0",
      "pow=1&mode=7&stemp=31.0&shum=0",
      "pow=1&mode=2&stemp=40.0&shum=50",
      "pow=1&mode=6&stemp=33.0&shum=0",
      "pow=1&mode=3&stemp=22.25&shum=0",
      "pow=1&mode=3&stemp=22.&shum=0",
      "pow=1&mode=3&stemp=.5&shum=0",
      "pow=1&mode=3&stemp=+22.0&shum=0",
      "pow=1&mode=3&stemp= 22.0&shum=0",
      "pow=1&mode=3&stemp=&shum=0",
      "pow=1&mode=3&stemp=abc&shum=0",
      // A target humidity the mode does not allow.
      "pow=1&mode=2&stemp=M&shum=--",
      "pow=1&mode=2&stemp=M&shum=N/A",
      "pow=1&mode=2&stemp=M&shum=101",
      "pow=1&mode=2&stemp=M&shum=50.5",
      "pow=1&mode=3&stemp=22.0&shum=-1",
      "pow=1&mode=3&stemp=22.0&shum=AUTO",
      "pow=1&mode=2&stemp=M&shum=AUTO",
      // A malformed escape.
      "pow=1&mode=3&stemp=22.0&shum=0&x=%zz",
  };
  for (const char* query : cases) {
    SCOPED_TRACE(query);
    bool accepted = true;
    ControlSettings got = applied(query, accepted);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(got, ControlSettings{});
  }
}

TEST(ApplyControl, EachModeRemembersItsSettings) {
  ControlSettings settings;
  ASSERT_TRUE(ApplyControl(settings, *ParseQuery("pow=1&mode=3&stemp=21.0&shum=0&f_rate=6"),
                           Missing::kRefuse));
  ASSERT_TRUE(ApplyControl(settings, *ParseQuery("pow=1&mode=4&stemp=26.5&shum=0&f_rate=B"),
                           Missing::kRefuse));
  // Back to cool with only the mode given: the cool memory returns.
  ASSERT_TRUE(ApplyControl(settings, *ParseQuery("mode=3"), Missing::kKeep));
  EXPECT_EQ(settings.Current().temp_tenths, 210);
  EXPECT_EQ(settings.memory[kModeHeat].temp_tenths, 265);
  // The fan rate and louvre are the current ones when left out.
  EXPECT_EQ(settings.Current().fan, "B");
  EXPECT_EQ(settings.power, 1);
  // Auto (0) and auto (1) share one memory.
  ASSERT_TRUE(ApplyControl(settings, *ParseQuery("mode=0&stemp=19.5"), Missing::kKeep));
  ASSERT_TRUE(ApplyControl(settings, *ParseQuery("mode=1"), Missing::kKeep));
  EXPECT_EQ(settings.Current().temp_tenths, 195);
}

// Arbitrary bytes, shaped to reach every branch now and then: the parser and
// the check never fail hard, and a refusal never changes anything.
TEST(ApplyControl, ArbitraryQueriesNeverHalfApply) {
  const std::string pieces[] = {"pow=", "mode=", "stemp=", "shum=", "f_rate=", "f_dir=", "&",
                                "=",    "%",     "1",      "3",     "6",       "2",      "22.0",
                                "--",   "M",     "N/A",    "A",     "%4",      "\xff",   ""};
  Random random(1);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (int n = static_cast<int>(random.Next() % 16); n > 0; --n) {
      if (random.Next() % 8 == 0) {
        text += static_cast<char>(random.Next() % 256);
      } else {
        text += pieces[random.Next() % std::size(pieces)];
      }
    }
    ControlSettings settings;
    auto query = ParseQuery(text);
    if (query && ApplyControl(settings, *query, Missing::kRefuse)) continue;
    EXPECT_EQ(settings, ControlSettings{}) << text;
  }
}

}  // namespace
}  // namespace sim
