#include "pkg/text/terminal.hpp"

#include "pkg/text/hex.hpp"

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace text {
namespace {

using detail::appendHexByte;

std::string escape(std::string_view s, bool keepLineFeeds) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    bool c0 = (b < 0x20 && !(b == '\n' && keepLineFeeds)) || b == 0x7F;
    // A C1 control in UTF-8 is the byte C2 followed by 80 to 9F.
    bool c1 = b == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
              static_cast<unsigned char>(s[i + 1]) <= 0x9F;
    if (c0) {
      appendHexByte(out, b);
    } else if (c1) {
      appendHexByte(out, b);
      appendHexByte(out, static_cast<unsigned char>(s[++i]));
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

std::string EscapeForTerminal(std::string_view s) { return escape(s, true); }

std::string EscapeLineForTerminal(std::string_view line) { return escape(line, false); }

bool IsTerminal(int fd) { return isatty(fd) == 1; }

bool ColourAllowed() {
  const char* no_color = std::getenv("NO_COLOR");
  return no_color == nullptr || *no_color == '\0';
}

bool LocaleIsUtf8() {
  locale_t users = newlocale(LC_CTYPE_MASK, "", locale_t(0));
  if (users == locale_t(0)) return false;
  bool utf8 = std::strcmp(nl_langinfo_l(CODESET, users), "UTF-8") == 0;
  freelocale(users);
  return utf8;
}

}  // namespace text
