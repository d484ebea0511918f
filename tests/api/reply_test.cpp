#include "api/key_value/reply.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/text/quote.hpp"

namespace daikin::detail {
namespace {

TEST(ParseResponse, MapsTheFieldsOfTheOneRow) {
  struct Case {
    std::string body;
    ReplyMap want;
  };
  const Case cases[] = {
      {"ret=OK,type=aircon,ver=1_2_54", {{"ret", "OK"}, {"type", "aircon"}, {"ver", "1_2_54"}}},
      {"ret=OK\r\n", {{"ret", "OK"}}},
      {"ret=NG,ret=OK", {{"ret", "OK"}}},
      {"ver=a=b", {{"ver", "a=b"}}},
      {"=x", {{"", "x"}}},
      {"adv=", {{"adv", ""}}},
      {"ret=OK, name=x", {{"ret", "OK"}, {" name", "x"}}},
      {"\"name=a,b\",ret=OK", {{"name", "a,b"}, {"ret", "OK"}}},
      {"name=%4C%69", {{"name", "%4C%69"}}},
      // Pieces of a value split at an unquoted comma carry no "=" and are dropped.
      {"ret=OK,ssid1=Loading 2,4G,radio1=-35",
       {{"ret", "OK"}, {"ssid1", "Loading 2"}, {"radio1", "-35"}}},
      {"ret=OK,,x=1,", {{"ret", "OK"}, {"x", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text::Quote(c.body));
    ReplyMap got;
    Error err = parseResponse(c.body, got);
    ASSERT_FALSE(err) << err.Message();
    EXPECT_EQ(got, c.want);
  }
}

TEST(ParseResponse, RefusesAnythingButOneRowOfPairs) {
  const std::string page(200, 'x');
  struct Case {
    std::string body;
    std::string want;
  };
  const Case cases[] = {
      {"", "Have 0 rows of records, want just one"},
      {"\r\n", "Have 0 rows of records, want just one"},
      {"ret=OK\nret=OK", "Have 2 rows of records, want just one"},
      {"ret=OK,name=\"x\"", "parse error on line 1, column 13: bare \" in non-quoted-field"},
      {"ret=OK,type=x\nret=OK", "record on line 2: wrong number of fields"},
      {"Page Not Found /common/basic_info",
       "not a unit reply, no key=value field in \"Page Not Found /common/basic_info\""},
      {"a,,b", "not a unit reply, no key=value field in \"a,,b\""},
      {"\"\"", "not a unit reply, no key=value field in \"\""},
      {page, "not a unit reply, no key=value field in \"" + page.substr(0, 80) + "\"..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text::Quote(c.body));
    ReplyMap got = {{"kept", "yes"}};
    Error err = parseResponse(c.body, got);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Message(), c.want);
    EXPECT_EQ(got, (ReplyMap{{"kept", "yes"}}));
  }
}

// The reply map's former hash (open addressing, linear probing) was fixed
// and invertible: a peer could send keys that all fell on one slot, and a
// 1 MiB reply of them took 20 s to read. Its step for an eight-byte key:
constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15ull;

std::uint64_t formerMix(std::uint64_t hash, std::uint64_t word) {
  hash = (hash ^ word) * kOdd;
  return hash ^ (hash >> 32);
}

std::uint64_t formerHash(std::string_view key) {
  std::uint64_t word = 0;
  std::memcpy(&word, key.data(), sizeof word);
  return formerMix(formerMix(8, 0), word);
}

// Eight-byte keys whose former hash is 0 in its low 20 bits, so that they
// shared one slot in any table of up to a million slots: formerMix undone
// (x ^ x >> 32 is its own inverse, and an odd factor has one mod 2^64).
std::vector<std::string> collidingKeys(std::size_t count) {
  std::uint64_t inverse = kOdd;
  for (int i = 0; i < 5; ++i) inverse *= 2 - kOdd * inverse;
  std::vector<std::string> keys;
  for (std::uint64_t i = 1; keys.size() < count; ++i) {
    const std::uint64_t hash = i << 20;
    const std::uint64_t word = ((hash ^ (hash >> 32)) * inverse) ^ formerMix(8, 0);
    std::string key(sizeof word, '\0');
    std::memcpy(key.data(), &word, sizeof word);
    if (key.find_first_of(std::string_view(",=\"\r\n", 5)) != std::string::npos) continue;
    keys.push_back(std::move(key));
  }
  return keys;
}

std::vector<std::string> randomKeys(std::size_t count) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::vector<std::string> keys(count);
  for (auto& key : keys) {
    for (int i = 0; i < 6; ++i) key += static_cast<char>(letter(random));
  }
  return keys;
}

std::vector<std::string> numberedKeys(std::size_t count) {
  std::vector<std::string> keys;
  // Appended rather than "k" + to_string: g++ 12 at -O3 takes that for an
  // overlapping copy (-Wrestrict).
  for (std::size_t i = 0; i < count; ++i)
    keys.push_back(std::string("k").append(std::to_string(i)));
  return keys;
}

TEST(ParseResponse, RefusesMoreFieldsThanAnyUnitSends) {
  const std::vector<std::string> colliding = collidingKeys(95'000);
  for (const std::string& key : colliding) ASSERT_EQ(formerHash(key) & 0xFFFFF, 0u);
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    bool read;
  };
  const Case cases[] = {
      {"at the bound", numberedKeys(kMaxReplyFields), true},
      {"one field more", numberedKeys(kMaxReplyFields + 1), false},
      {"keys of one former slot, at the bound", {colliding.begin(), colliding.begin() + 512}, true},
      {"1 MiB of keys of one former slot", colliding, false},
      {"100,000 random keys", randomKeys(100'000), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body;
    for (const std::string& key : c.keys) body.append(key).append("=1,");
    body.pop_back();
    ASSERT_LE(body.size(), std::size_t{1} << 20);
    ReplyMap got;
    Error err = parseResponse(body, got);
    if (c.read) {
      ASSERT_FALSE(err) << err.Message();
      EXPECT_EQ(got.size(), c.keys.size());
      for (const std::string& key : c.keys) EXPECT_EQ(got.count(key), 1u);
    } else {
      ASSERT_TRUE(err);
      EXPECT_EQ(err.Message(), "not a unit reply, more than 512 fields");
      EXPECT_TRUE(got.empty());
    }
  }
}

TEST(CheckReplyStatus, OnlyExactlyOkPasses) {
  EXPECT_FALSE(checkReplyStatus("OK"));
  for (const char* ret : {"PARAM NG", "ok", "OK ", " OK", "", "LPW NG"}) {
    SCOPED_TRACE(ret);
    Error err = checkReplyStatus(ret);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Message(), std::string("device returned error ret=") + ret);
  }
}

}  // namespace
}  // namespace daikin::detail
