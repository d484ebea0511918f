#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

// One reply of the unit: key=value pairs in the order added, written as one
// line joined by "," with no line feed, the way units answer.
class Reply {
 public:
  Reply& Add(std::string key, std::string value);
  // Gives key the value in place; adds the pair at the front when missing.
  void Replace(std::string_view key, std::string value);
  void Remove(std::string_view key);
  // The value of key, or nothing.
  const std::string* Find(std::string_view key) const;
  std::string Text() const;

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

// Tenths of a degree with one decimal, as units write temperatures: 245 is
// "24.5", -5 is "-0.5".
std::string FormatTenths(int tenths);

// Every byte as "%" and two lowercase hex digits, as units send their name.
std::string PercentEncodeAll(std::string_view text);

}  // namespace sim
