#include "pkg/text/hex.hpp"

#include <gtest/gtest.h>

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

}  // namespace
