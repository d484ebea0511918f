#include "cmd/brisko/run/unit_name.hpp"

#include <fmt/format.h>

#include "pkg/text/case.hpp"
#include "pkg/text/quote.hpp"

bool SameName(std::string_view asked, std::string_view name) {
  return text::EqualsIgnoringCase(asked, name);
}

std::string OtherName(std::string_view name, std::string_view asked) {
  return fmt::format("the unit is named {}, not {}", text::Quote(name), text::Quote(asked));
}
