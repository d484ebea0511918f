#include "pkg/text/quote.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Quote, EscapesLikeTheMessagesExpect) {
  struct Case {
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"config.yaml", R"("config.yaml")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\t\r\a\b\f\v", R"("\n\t\r\a\b\f\v")"},
      {std::string("\0\x1b\x7f", 3), R"("\x00\x1b\x7f")"},
      {"ylä€😀", "\"ylä€😀\""},
      {"\xff\xfe", R"("\xff\xfe")"},
      {"\xc3", R"("\xc3")"},                  // truncated sequence
      {"\xc0\xaf", R"("\xc0\xaf")"},          // overlong
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},  // surrogate
      {"\xc2\x85", R"("\u0085")"},            // C1 control
      {"%zz", R"("%zz")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(text::Quote(c.in), c.want);
  }
}

TEST(Quote, SingleCharacter) {
  EXPECT_EQ(text::QuoteChar('x'), "'x'");
  EXPECT_EQ(text::QuoteChar('\''), R"('\'')");
  EXPECT_EQ(text::QuoteChar('"'), "'\"'");
  EXPECT_EQ(text::QuoteChar('\n'), R"('\n')");
  EXPECT_EQ(text::QuoteChar('\x01'), R"('\x01')");
  EXPECT_EQ(text::QuoteChar('\xe9'), R"('\xe9')");
}

}  // namespace
