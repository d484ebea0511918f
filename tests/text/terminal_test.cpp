#include "pkg/text/terminal.hpp"

#include <gtest/gtest.h>

namespace {

TEST(EscapeForTerminal, KeepsTextAndLineFeedsEscapesControls) {
  struct Case {
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"Name: Living\nType: aircon\n", "Name: Living\nType: aircon\n"},
      {"\x1b]0;owned\x07", R"(\x1b]0;owned\x07)"},
      {std::string("a\0b", 3), R"(a\x00b)"},
      {"\r\t\x7f", R"(\x0d\x09\x7f)"},
      {"\xc2\x9b"
       "2J",
       R"(\xc2\x9b2J)"},  // C1 CSI
      {"ylä €", "ylä €"},
      {"\xc2\xa0", "\xc2\xa0"},  // no-break space is printable
      {"\xc2", "\xc2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(text::EscapeForTerminal(c.in), c.want);
  }
}

// Within one line a line feed is a control like any other.
TEST(EscapeLineForTerminal, EscapesLineFeedsToo) {
  EXPECT_EQ(text::EscapeLineForTerminal("Kitchen\n\nCurrent 10.0.0.2:\r\x1b[2J é"),
            R"(Kitchen\x0a\x0aCurrent 10.0.0.2:\x0d\x1b[2J é)");
}

}  // namespace
