#include "api/key_value/rows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pkg/text/quote.hpp"
#include "tests/support/reply_rows.hpp"

namespace daikin::detail {
namespace {

using support::ReadRows;
using support::Row;

constexpr const char* kBare = "bare \" in non-quoted-field";
constexpr const char* kQuote = "extraneous or missing \" in quoted-field";

std::string at(int line, int column, const char* reason) {
  return "parse error on line " + std::to_string(line) + ", column " + std::to_string(column) +
         ": " + reason;
}

std::string within(int rowLine, int line, int column, const char* reason) {
  return "record on line " + std::to_string(rowLine) + "; " + at(line, column, reason);
}

TEST(RowReader, SplitsBodiesIntoRowsAndFields) {
  struct Case {
    std::string body;
    std::vector<Row> want;
  };
  const Case cases[] = {
      {"", {}},
      {"\n\n", {}},
      {"ret=OK", {{"ret=OK"}}},
      {"ret=OK\n\n", {{"ret=OK"}}},
      {"ret=OK\r\n", {{"ret=OK"}}},
      {"ret=OK\r", {{"ret=OK"}}},
      {"\r\n\nret=OK\n", {{"ret=OK"}}},
      {"ret=OK\nret=OK", {{"ret=OK"}, {"ret=OK"}}},
      {"a\rb,c\r\r", {{"a\rb", "c\r"}}},
      {" a , b", {{" a ", " b"}}},
      {"a,", {{"a", ""}}},
      {",", {{"", ""}}},
      {"a,,b", {{"a", "", "b"}}},
      {"\"name=a,b\"", {{"name=a,b"}}},
      {"\"a\"\"b\",\"\"\"\"", {{"a\"b", "\""}}},
      {"\"\",b", {{"", "b"}}},
      {"a,\"\"", {{"a", ""}}},
      {"\"a\"\r\n", {{"a"}}},
      {"\"a\nb\",c", {{"a\nb", "c"}}},
      {"\"a\r\nb\"", {{"a\nb"}}},
      {"x\n\"b\n\nc\"", {{"x"}, {"b\n\nc"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text::Quote(c.body));
    std::vector<Row> got;
    Error err = ReadRows(c.body, got);
    ASSERT_FALSE(err) << err.Message();
    EXPECT_EQ(got, c.want);
  }
}

TEST(RowReader, NamesTheLineAndColumnOfTheFault) {
  struct Case {
    std::string body;
    std::string want;
  };
  const Case cases[] = {
      {"ret=OK,name=\"x\"", at(1, 13, kBare)},
      {" \"a\"", at(1, 2, kBare)},
      {"ok\nab\"", at(2, 3, kBare)},
      {"\"a\"b", at(1, 3, kQuote)},
      {"\"a\" ,b", at(1, 3, kQuote)},
      {"\"abc", at(1, 5, kQuote)},
      {"\"abc\r", at(1, 5, kQuote)},
      {"\"abc\n", at(1, 6, kQuote)},
      {"ok\n\"a", at(2, 3, kQuote)},
      {"a,b\nc,\"d", at(2, 5, kQuote)},
      {"\"a\nb", within(1, 2, 2, kQuote)},
      {"x,\"a\nb\"c", within(1, 2, 2, kQuote)},
      {"\"a\nb\",c\"d", within(1, 2, 5, kBare)},
      {"\n\n\"a\n\nb\"\"\"x", within(3, 5, 4, kQuote)},
      {"ret=OK,type=x\nret=OK", "record on line 2: wrong number of fields"},
      {"\na,b\n\nc,d,e", "record on line 4: wrong number of fields"},
      {"a\n\"b\nc\",d", "record on line 2: wrong number of fields"},
      // The first fault in reading order is the one reported.
      {"a\nb,c\n\"", "record on line 2: wrong number of fields"},
      {"a,b\n\"x", at(2, 3, kQuote)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text::Quote(c.body));
    std::vector<Row> got;
    Error err = ReadRows(c.body, got);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Message(), c.want);
  }
}

}  // namespace
}  // namespace daikin::detail
