#pragma once

// The texts of the service's web answers that come from outside: the
// query of a request, and a unit's texts put into HTML.

#include <optional>
#include <string>
#include <string_view>

namespace serve {

// The value of name in a query string (a=1&b=2), percent-decoded; none
// when it is missing or badly encoded.
std::optional<std::string> QueryValue(std::string_view query, std::string_view name);

// Text from a unit or the network as HTML: UTF-8 (U+FFFD for each bad
// byte), & < > " ' escaped.
std::string HtmlText(std::string_view raw);

}  // namespace serve
