#include "pkg/text/hex.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HexDigit, ReadsBothCasesAndNothingElse) {
  const char* digits = "0123456789abcdef";
  const char* upper = "ABCDEF";
  for (int i = 0; i < 16; ++i) EXPECT_EQ(text::HexDigit(digits[i]), i) << digits[i];
  for (int i = 0; i < 6; ++i) EXPECT_EQ(text::HexDigit(upper[i]), 10 + i) << upper[i];
  // The bytes on either side of each range, and bytes past 0x7f, which are
  // negative as char.
  for (char c : {'/', ':', '@', 'G', '`', 'g', '\0', ' ', 'x', '\x80', '\xff'}) {
    EXPECT_EQ(text::HexDigit(c), -1) << static_cast<int>(c);
  }
}

// Both halves of every byte, bytes past 0x7f (negative as char) included,
// and read back by HexDigit.
TEST(HexBytes, WritesTwoLowercaseDigitsPerByte) {
  EXPECT_EQ(text::HexBytes(""), "");
  EXPECT_EQ(text::HexBytes(std::string("Ki\0\x7f\x80\xff", 6)), "4b69007f80ff");
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string hex = text::HexBytes(all);
  ASSERT_EQ(hex.size(), 512u);
  for (size_t b = 0; b < 256; ++b) {
    EXPECT_EQ(text::HexDigit(hex[2 * b]) * 16 + text::HexDigit(hex[2 * b + 1]), int(b));
  }
}

}  // namespace
