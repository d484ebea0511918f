#include "cmd/brisko/serve/web_text.hpp"

#include <algorithm>
#include <utility>

#include "pkg/text/percent.hpp"
#include "pkg/text/utf8.hpp"

namespace serve {

std::optional<std::string> QueryValue(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    std::size_t end = std::min(query.find('&'), query.size());
    std::string_view pair = query.substr(0, end);
    query.remove_prefix(std::min(end + 1, query.size()));
    std::size_t equals = pair.find('=');
    if (pair.substr(0, equals) != name || equals == std::string_view::npos) continue;
    text::PercentDecoding value = text::PercentDecode(pair.substr(equals + 1));
    if (value.badEscapeAt) return std::nullopt;
    return std::move(value.bytes);
  }
  return std::nullopt;
}

std::string HtmlText(std::string_view raw) {
  std::string out;
  for (char c : text::ReplaceInvalidUtf8(raw)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace serve
