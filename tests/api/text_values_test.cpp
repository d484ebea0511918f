#include <gtest/gtest.h>

#include <string>

#include "api/values/name.hpp"
#include "api/values/string.hpp"
#include "api/values/version.hpp"

namespace daikin {
namespace {

TEST(Name, PercentDecodesAPathSegment) {
  struct Case {
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"%4C%69%76%69%6E%67", "Living"},
      {"%4c%69%76%69%6e%67", "Living"},
      {"a+b", "a+b"},
      {"a%20b", "a b"},
      {"%79%6c%c3%a4%61%75%6c%61",
       "yl\xc3\xa4"
       "aula"},
      {"%00%ff", std::string("\0\xff", 2)},
      {"plain", "plain"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Name name;
    EXPECT_FALSE(name.decode("name", c.text));
    EXPECT_EQ(name.String(), c.want);
    EXPECT_EQ(name.param, "name");
  }
}

TEST(Name, RefusesABrokenEscapeAndKeepsItsValue) {
  struct Case {
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"%zz", "invalid URL escape \"%zz\""},  {"ab%4", "invalid URL escape \"%4\""},
      {"ab%", "invalid URL escape \"%\""},    {"%4g%41", "invalid URL escape \"%4g\""},
      {"%%41", "invalid URL escape \"%%4\""}, {"%\n1", "invalid URL escape \"%\\n1\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Name name;
    ASSERT_FALSE(name.decode("name", "before"));
    Error err = name.decode("other", c.text);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Message(), c.want);
    EXPECT_EQ(name.value, "before");
    EXPECT_EQ(name.param, "name");
  }
}

TEST(TextValues, VersionDotsItsPartsStringKeepsItsText) {
  Version version;
  EXPECT_FALSE(version.decode("ver", "1_2_54"));
  EXPECT_EQ(version.String(), "1.2.54");
  EXPECT_EQ(version.param, "ver");

  String text;
  EXPECT_FALSE(text.decode("rev", "%41_b c"));
  EXPECT_EQ(text.Text(), "%41_b c");
  EXPECT_EQ(text.param, "rev");
}

}  // namespace
}  // namespace daikin
