// The texts of brisko serve's web answers that come from outside: a
// request's query, whose target a probe takes, and a unit's texts put into
// the status page. A value decoded is no longer than its encoding; HTML
// text holds no markup of its own and is UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

#include "cmd/brisko/serve/web_text.hpp"
#include "fuzz/fuzz_check.hpp"
#include "pkg/text/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::AsText(data, size);
  if (auto target = serve::QueryValue(input, "target")) FUZZ_CHECK(target->size() <= input.size());
  std::string html = serve::HtmlText(input);
  FUZZ_CHECK(html.find_first_of("<>\"'") == std::string::npos);
  FUZZ_CHECK(text::IsValidUtf8(html));
  // Every & is an entity that the text put there.
  for (std::size_t at = html.find('&'); at != std::string::npos; at = html.find('&', at + 1)) {
    std::string_view rest = std::string_view(html).substr(at);
    FUZZ_CHECK(rest.starts_with("&amp;") || rest.starts_with("&lt;") || rest.starts_with("&gt;") ||
               rest.starts_with("&quot;") || rest.starts_with("&#39;"));
  }
  return 0;
}
