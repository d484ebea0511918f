#include "pkg/text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each byte outside a well-formed sequence counts as one character and
// becomes one U+FFFD.
TEST(Utf8, ValidatesCountsAndReplacesCharacters) {
  struct Case {
    std::string in;
    bool valid;
    size_t characters;
    std::string replaced = in;
  };
  const std::string bad = "\xef\xbf\xbd";
  const Case cases[] = {
      {"", true, 0},
      {"config.yaml", true, 11},
      {"ylä€😀", true, 5},
      {std::string("a\0b", 3), true, 3},
      {"\xc3", false, 1, bad},                                // truncated sequence
      {"\xc3(", false, 2, bad + "("},                         // lead byte without its continuation
      {"\x80\x80", false, 2, bad + bad},                      // continuation bytes alone
      {"\xc0\xaf", false, 2, bad + bad},                      // overlong
      {"\xe0\x80\xaf", false, 3, bad + bad + bad},            // overlong, three bytes
      {"\xed\xa0\x80", false, 3, bad + bad + bad},            // surrogate
      {"\xf4\x90\x80\x80", false, 4, bad + bad + bad + bad},  // past U+10FFFF
      {"\xf8\x88\x80\x80\x80", false, 5, bad + bad + bad + bad + bad},  // five-byte form
      {"\xf4\x8f\xbf\xbf", true, 1},                                    // U+10FFFF itself
      {"\xff€", false, 2, bad + "€"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(text::IsValidUtf8(c.in), c.valid);
    EXPECT_EQ(text::CharacterCount(c.in), c.characters);
    EXPECT_EQ(text::ReplaceInvalidUtf8(c.in), c.replaced);
  }
}

}  // namespace
