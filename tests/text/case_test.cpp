#include "pkg/text/case.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// ASCII letters alone change case; the bytes around their ranges and those
// of other scripts stay as they are, whatever the locale.
TEST(Case, OnlyAsciiLettersChangeCase) {
  EXPECT_EQ(text::LowerCase("Connection Refused @[`{ 09 \xc3\x89\xff"),
            "connection refused @[`{ 09 \xc3\x89\xff");

  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
  const Case cases[] = {
      {"", "", true},     {"Living Room", "living ROOM", true},
      {"0f", "0F", true}, {"Living", "Living ", false},
      {"@", "`", false},  // 0x40 and 0x60 differ by the case bit, yet are no letters
      {"[", "{", false},  {"\xc3\xa9", "\xc3\x89", false},  // é and É
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(text::EqualsIgnoringCase(c.a, c.b), c.same);
    EXPECT_EQ(text::EqualsIgnoringCase(c.b, c.a), c.same);
  }
}

}  // namespace
