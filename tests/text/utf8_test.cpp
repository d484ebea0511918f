#include "pkg/text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, ValidatesAndCountsCharacters) {
  struct Case {
    std::string in;
    bool valid;
    size_t characters;
  };
  const Case cases[] = {
      {"", true, 0},
      {"config.yaml", true, 11},
      {"ylä€😀", true, 5},
      {std::string("a\0b", 3), true, 3},
      {"\xc3", false, 1},                  // truncated sequence
      {"\xc3(", false, 2},                 // lead byte without its continuation
      {"\x80\x80", false, 2},              // continuation bytes alone
      {"\xc0\xaf", false, 2},              // overlong
      {"\xe0\x80\xaf", false, 3},          // overlong, three bytes
      {"\xed\xa0\x80", false, 3},          // surrogate
      {"\xf4\x90\x80\x80", false, 4},      // past U+10FFFF
      {"\xf8\x88\x80\x80\x80", false, 5},  // five-byte form
      {"\xf4\x8f\xbf\xbf", true, 1},       // U+10FFFF itself
      {"\xff€", false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(text::IsValidUtf8(c.in), c.valid);
    EXPECT_EQ(text::CharacterCount(c.in), c.characters);
  }
}

}  // namespace
