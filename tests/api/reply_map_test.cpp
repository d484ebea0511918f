#include "api/reply_map.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace daikin {
namespace {

TEST(ReplyMap, LaterValueOfAKeyReplacesTheEarlier) {
  ReplyMap map;
  EXPECT_EQ(map.find("a"), map.end());
  map.insert_or_assign("a", "1");
  map.insert_or_assign("b", "");
  map.insert_or_assign("a", "3");
  EXPECT_EQ(map.size(), 2u);
  ASSERT_NE(map.find("a"), map.end());
  EXPECT_EQ(map.find("a")->second, "3");
  EXPECT_EQ(map.find("b")->second, "");
  EXPECT_EQ(map.find("A"), map.end());
  EXPECT_EQ(map.find("a "), map.end());
}

// Keys of every length the hash reads differently, the empty one included.
// Built by appending: "v" + text trips GCC 12's -Wrestrict at -O3.
std::string keyOf(int i) {
  if (i == 0) return {};
  std::string key(static_cast<std::size_t>(i % 41), 'k');
  return key.append(std::to_string(i));
}

std::string valueOf(int i) { return std::string(1, 'v').append(std::to_string(i)); }

TEST(ReplyMap, FindsEveryKeyPastItsReservation) {
  ReplyMap map;
  map.reserve(4);
  for (int i = 0; i < 600; ++i) map.insert_or_assign(keyOf(i), valueOf(i));
  EXPECT_EQ(map.size(), 600u);
  for (int i = 0; i < 600; ++i) {
    const std::string key = keyOf(i);
    SCOPED_TRACE(key);
    auto pair = map.find(key);
    ASSERT_NE(pair, map.end());
    EXPECT_EQ(pair->first, key);
    EXPECT_EQ(pair->second, valueOf(i));
  }
}

TEST(ReplyMap, EqualWhenTheSamePairsInAnyOrder) {
  EXPECT_EQ((ReplyMap{{"a", "1"}, {"b", "2"}}), (ReplyMap{{"b", "2"}, {"a", "1"}}));
  EXPECT_EQ((ReplyMap{{"a", "0"}, {"a", "1"}}), (ReplyMap{{"a", "1"}}));
  EXPECT_NE((ReplyMap{{"a", "1"}}), (ReplyMap{{"a", "2"}}));
  EXPECT_NE((ReplyMap{{"a", "1"}}), (ReplyMap{{"a", "1"}, {"b", "2"}}));
  EXPECT_EQ(ReplyMap{}, ReplyMap{});
}

TEST(ReplyMap, SetsPiecesOfTheKeptText) {
  ReplyMap map;
  map.insert_or_assign("x", "first");
  const std::size_t at = map.keep("ret=OK,x=2");
  map.assignKept({at, 3}, {at + 4, 2});
  map.assignKept({at + 7, 1}, {at + 9, 1});
  map.assignKept({at + 7, 1}, {at + 9, 2});    // past the end: ignored
  map.assignKept({at + 100, 1}, {at + 9, 1});  // likewise
  EXPECT_EQ(map, (ReplyMap{{"ret", "OK"}, {"x", "2"}}));
}

TEST(ReplyMap, CopiesAndMovesKeepTheirPairs) {
  // Short texts, which a string keeps in itself and a move copies.
  auto original = std::make_unique<ReplyMap>(ReplyMap{{"a", "1"}, {"b", "2"}});
  ReplyMap copy = *original;
  ReplyMap moved = std::move(*original);
  original.reset();
  EXPECT_EQ(copy.find("a")->second, "1");
  EXPECT_EQ(moved.find("b")->second, "2");
  EXPECT_EQ(copy, moved);
}

}  // namespace
}  // namespace daikin
