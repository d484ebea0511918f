#include "cmd/brisko/run/unit_name.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "pkg/text/quote.hpp"

namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool SameName(std::string_view asked, std::string_view name) {
  return std::equal(asked.begin(), asked.end(), name.begin(), name.end(),
                    [](char a, char b) { return asciiLower(a) == asciiLower(b); });
}

std::string OtherName(std::string_view name, std::string_view asked) {
  return fmt::format("the unit is named {}, not {}", text::Quote(name), text::Quote(asked));
}
