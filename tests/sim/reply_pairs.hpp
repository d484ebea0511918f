#pragma once

// A simulated unit's replies as their pairs, in the in-process tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "cmd/brisko-sim/endpoints.hpp"
#include "cmd/brisko-sim/kinds.hpp"

namespace sim {

// The reply as a map, after checking that it is one line of unique
// key=value pairs that a reader of comma-separated rows takes as is.
inline std::map<std::string, std::string> PairsOf(const std::string& text) {
  EXPECT_EQ(text.find_first_of("\r\n\""), std::string::npos) << text;
  std::map<std::string, std::string> pairs;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = std::min(text.find(',', start), text.size());
    std::string field = text.substr(start, comma - start);
    size_t eq = field.find('=');
    EXPECT_NE(eq, std::string::npos) << field;
    EXPECT_TRUE(pairs.emplace(field.substr(0, eq), field.substr(eq + 1)).second) << field;
    start = comma + 1;
  }
  return pairs;
}

// The numbers of a list the unit joins with "/" ("0/5/12").
inline std::vector<int> SeriesOf(const std::string& text) {
  std::vector<int> values;
  size_t start = 0;
  while (start <= text.size()) {
    size_t slash = std::min(text.find('/', start), text.size());
    values.push_back(std::stoi(text.substr(start, slash - start)));
    start = slash + 1;
  }
  return values;
}

// The pairs of a GET the unit serves (status 200).
inline std::map<std::string, std::string> Get(Unit& unit, const std::string& target) {
  Answer answer = Handle(unit, "GET", target);
  EXPECT_EQ(answer.status, 200u) << target;
  return PairsOf(answer.reply.Text());
}

}  // namespace sim
