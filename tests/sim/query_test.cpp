#include "cmd/brisko-sim/query.hpp"

#include <gtest/gtest.h>

namespace sim {
namespace {

TEST(ParseQuery, SplitsAndDecodes) {
  struct Case {
    std::string text;
    Query want;
  };
  const Case cases[] = {
      {"", {}},
      {"pow=1&mode=3", {{"pow", "1"}, {"mode", "3"}}},
      {"&a=1&&b=2&", {{"a", "1"}, {"b", "2"}}},
      {"flag", {{"flag", ""}}},
      {"=0.0", {{"", "0.0"}}},
      {"k=a=b", {{"k", "a=b"}}},
      {"stemp=N%2fA&x=%41%62", {{"stemp", "N/A"}, {"x", "Ab"}}},
      {"x=a+b", {{"x", "a+b"}}},
      {"x=%00", {{"x", std::string(1, '\0')}}},
      {"name=%e4", {{"name", "\xe4"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = ParseQuery(c.text);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.want);
  }
}

TEST(ParseQuery, RefusesMalformedEscapes) {
  for (const char* text : {"x=%", "x=%4", "x=%zz", "x=%4g", "%=1", "a=1&b=%G0", "x=%%41"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseQuery(text).has_value());
  }
}

TEST(FindValue, LastPairWins) {
  Query query = *ParseQuery("a=1&b=2&a=3");
  ASSERT_NE(FindValue(query, "a"), nullptr);
  EXPECT_EQ(*FindValue(query, "a"), "3");
  EXPECT_EQ(FindValue(query, "A"), nullptr);
  EXPECT_EQ(FindValue(query, "c"), nullptr);
}

}  // namespace
}  // namespace sim
