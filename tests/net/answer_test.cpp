/*
 * Checks how ReadDiscoveryAnswer turns a unit's raw reply into fields, MAC, name and the secure
 * flag. Fields keep the text as sent, while Name is percent-decoded. Input that is not one
 * readable row gives no fields.
 */
#include "api/discovery/answer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using daikin::ReadDiscoveryAnswer;

TEST(DiscoveryAnswer, ReadsTheFieldsOnceWithTheMacAndWhetherTheUnitNeedsAKey) {
  // As a BRP072C answers: the classic basic_info fields and en_secure=1.
  auto secure = ReadDiscoveryAnswer(
      "ret=OK,type=aircon,reg=eu,ver=1_4_3,name=%4b%69%74,mac=409F38D107AC,adp_kind=3,en_secure=1");
  EXPECT_TRUE(secure.Secure);
  EXPECT_EQ(secure.Mac, "409F38D107AC");
  EXPECT_EQ(secure.Fields.at("name"), "%4b%69%74");
  EXPECT_EQ(secure.Name, "Kit");
  // A missing name and a broken escape, here "%4" without its second digit, both leave Name empty.
  EXPECT_EQ(ReadDiscoveryAnswer("ret=OK,mac=409F38D107AC").Name, std::nullopt);
  EXPECT_EQ(ReadDiscoveryAnswer("ret=OK,name=%4").Name, std::nullopt);

  struct Case {
    const char* name;
    std::string bytes;
    bool secure;
    size_t fields;
  };
  // A repeated key counts once with its last value. The bare quote discards the whole row, even
  // the en_secure=1 before it.
  const Case cases[] = {
      {"a classic unit", "ret=OK,type=aircon,mac=409F38D107AC", false, 3},
      {"en_secure=0", "ret=OK,en_secure=0", false, 2},
      {"en_secure=1 only exactly", "ret=OK,en_secure=1 ", false, 2},
      {"the last of two", "en_secure=0,en_secure=1", true, 1},
      {"empty", "", false, 0},
      {"no row", "ret=OK\nret=OK", false, 0},
      {"JSON", R"({"en_secure":1})", false, 0},
      {"a bare quote", "en_secure=1,name=\"x", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = ReadDiscoveryAnswer(c.bytes);
    EXPECT_EQ(answer.Secure, c.secure);
    EXPECT_EQ(answer.Fields.size(), c.fields);
  }
}

}  // namespace
