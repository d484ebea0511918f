// The quoting that error messages put around bytes from the network, the
// escaping of log lines on a terminal, the replacement of bytes that are no
// UTF-8 in the JSON output, and the durations of the command line: quoted
// text reads back to the bytes it came from and holds no control byte;
// escaped text drives no terminal; replaced text is UTF-8 and keeps what
// was; a duration read is within its bound.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "pkg/text/duration.hpp"
#include "pkg/text/quote.hpp"
#include "pkg/text/terminal.hpp"
#include "pkg/text/utf8.hpp"

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // Quote writes lowercase hex only
}

// Reads a quoted text back; false when it is not one Quote can write.
bool unquote(std::string_view quoted, std::string& out) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return false;
  std::string_view s = quoted.substr(1, quoted.size() - 2);
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') return false;
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    if (++i == s.size()) return false;
    std::string_view simple = "abfnrtv\\\"";
    std::string_view meant = "\a\b\f\n\r\t\v\\\"";
    if (std::size_t k = simple.find(s[i]); k != std::string_view::npos) {
      out += meant[k];
      continue;
    }
    // \xHH is one byte; \u00HH one C1 control, written back as UTF-8.
    bool unicode = s.substr(i, 3) == "u00";
    std::size_t at = unicode ? i + 3 : i + 1;
    if ((!unicode && s[i] != 'x') || at + 2 > s.size()) return false;
    int high = hexValue(s[at]);
    int low = hexValue(s[at + 1]);
    if (high < 0 || low < 0) return false;
    auto value = static_cast<unsigned>(high * 16 + low);
    if (unicode) {
      if (value < 0x80 || value > 0x9F) return false;
      out += static_cast<char>(0xC2);
    }
    out += static_cast<char>(value);
    i = at + 1;
  }
  return true;
}

bool controlByte(unsigned char b) { return b < 0x20 || b == 0x7F; }

void checkQuote(std::string_view input) {
  std::string quoted = text::Quote(input);
  for (char c : quoted) FUZZ_CHECK(!controlByte(static_cast<unsigned char>(c)));
  std::string back;
  FUZZ_CHECK(unquote(quoted, back));
  FUZZ_CHECK(back == input);
}

// A block keeps its line feeds; one line of it keeps none.
void checkTerminal(std::string_view input, bool line) {
  std::string shown = line ? text::EscapeLineForTerminal(input) : text::EscapeForTerminal(input);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    auto b = static_cast<unsigned char>(shown[i]);
    FUZZ_CHECK((b == '\n' && !line) || !controlByte(b));
    bool c1 = b == 0xC2 && i + 1 < shown.size() &&
              static_cast<unsigned char>(shown[i + 1]) >= 0x80 &&
              static_cast<unsigned char>(shown[i + 1]) <= 0x9F;
    FUZZ_CHECK(!c1);
  }
}

void checkReplaced(std::string_view input) {
  std::string replaced = text::ReplaceInvalidUtf8(input);
  FUZZ_CHECK(text::IsValidUtf8(replaced));
  FUZZ_CHECK(text::CharacterCount(replaced) == text::CharacterCount(input));
  if (text::IsValidUtf8(input)) FUZZ_CHECK(replaced == input);
}

void checkDuration(std::string_view input) {
  std::chrono::milliseconds got{-1};
  if (text::ParseDuration(input, got)) {
    FUZZ_CHECK(got.count() == -1);
  } else {
    FUZZ_CHECK(got.count() >= 0 && got <= text::kLongestDuration);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::AsText(data, size);
  checkQuote(input);
  checkTerminal(input, false);
  checkTerminal(input, true);
  checkReplaced(input);
  checkDuration(input);
  return 0;
}
