#include "cmd/brisko/config/unit_address.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "pkg/text/dotted_quad.hpp"
#include "pkg/text/utf8.hpp"

namespace {

using brisko::Error;

// RFC 1035's bounds, which name lookups enforce too.
constexpr size_t kMaxHostName = 253;
constexpr size_t kMaxLabel = 63;

Error notAnAddress() {
  return Error::New("not a host name, an IPv4 address of four parts or a bracketed IPv6 address");
}

Error noUnitThere(std::string_view why) {
  return Error::New("not a unit's address (" + std::string(why) + ")");
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
}

bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A label the C library would take for a part of an IPv4 number: decimal,
// octal with a leading 0, or hexadecimal after 0x (glibc takes a bare "0x").
bool looksNumeric(std::string_view label) {
  if (allDigits(label)) return true;
  if (label.size() < 2 || label[0] != '0' || (label[1] != 'x' && label[1] != 'X')) return false;
  return std::all_of(label.begin() + 2, label.end(), isHexDigit);
}

// "8080", "10.1" and "0x7f.1" end in such a label; no top-level domain does.
bool endsNumeric(std::string_view host) {
  if (host.ends_with('.')) host.remove_suffix(1);
  size_t dot = host.rfind('.');
  return looksNumeric(dot == std::string_view::npos ? host : host.substr(dot + 1));
}

Error checkIPv4(const std::array<uint8_t, 4>& a) {
  if (a[0] == 0) return noUnitThere("0.0.0.0/8 is this network");
  if (a[0] >= 224 && a[0] <= 239) return noUnitThere("multicast");
  if (std::all_of(a.begin(), a.end(), [](uint8_t b) { return b == 255; })) {
    return noUnitThere("the broadcast address");
  }
  return {};
}

bool isLabelCharacter(char c) {
  auto b = static_cast<unsigned char>(c);
  // Bytes of UTF-8 sequences: names of the local network may be in any
  // script, and the whole text is checked to be UTF-8.
  return b >= 0x80 || isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
         c == '_';
}

// Labels of letters, digits, "-" and "_" between dots, with one optional
// final dot.
bool isHostName(std::string_view host) {
  if (host.ends_with('.')) host.remove_suffix(1);
  if (host.empty() || host.size() > kMaxHostName || !text::IsValidUtf8(host)) return false;
  for (size_t start = 0; start <= host.size();) {
    size_t dot = std::min(host.find('.', start), host.size());
    std::string_view label = host.substr(start, dot - start);
    if (label.empty() || label.size() > kMaxLabel) return false;
    if (!std::all_of(label.begin(), label.end(), isLabelCharacter)) return false;
    start = dot + 1;
  }
  return true;
}

bool isZoneCharacter(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' ||
         c == '.';
}

// The text inside the brackets, with an optional zone ("fe80::1%eth0").
Error checkIPv6(std::string_view literal) {
  size_t percent = literal.find('%');
  if (percent != std::string_view::npos) {
    std::string_view zone = literal.substr(percent + 1);
    if (zone.empty() || !std::all_of(zone.begin(), zone.end(), isZoneCharacter)) {
      return notAnAddress();
    }
    literal = literal.substr(0, percent);
  }
  std::array<uint8_t, 16> a{};
  if (inet_pton(AF_INET6, std::string(literal).c_str(), a.data()) != 1) return notAnAddress();
  if (a[0] == 0xff) return noUnitThere("multicast");
  bool zeroPrefix = std::all_of(a.begin(), a.begin() + 10, [](uint8_t b) { return b == 0; });
  if (zeroPrefix && a[10] == 0xff && a[11] == 0xff) return checkIPv4({a[12], a[13], a[14], a[15]});
  if (zeroPrefix && std::all_of(a.begin() + 10, a.end(), [](uint8_t b) { return b == 0; })) {
    return noUnitThere(":: is the unspecified address");
  }
  return {};
}

// Digits after the colon, up to 65535; "host:" with nothing after it is
// what an unset port variable leaves.
bool isPort(std::string_view port) {
  unsigned value = 0;
  return allDigits(port) && port.size() <= 5 &&
         std::from_chars(port.data(), port.data() + port.size(), value).ec == std::errc() &&
         value <= 65535;
}

}  // namespace

Error CheckUnitAddress(std::string_view address) {
  std::string_view host = address;
  std::string_view port;
  bool hasPort = false;
  if (address.starts_with('[')) {
    size_t close = address.find(']');
    if (close == std::string_view::npos) return notAnAddress();
    host = address.substr(1, close - 1);
    std::string_view rest = address.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return notAnAddress();
    hasPort = !rest.empty();
    port = hasPort ? rest.substr(1) : rest;
  } else if (size_t colon = address.find(':'); colon != std::string_view::npos) {
    host = address.substr(0, colon);
    port = address.substr(colon + 1);
    hasPort = true;
  }
  if (hasPort && !isPort(port)) return notAnAddress();
  if (address.starts_with('[')) return checkIPv6(host);
  if (endsNumeric(host)) {
    auto quad = text::ParseDottedQuad(host);
    return quad ? checkIPv4(*quad) : notAnAddress();
  }
  return isHostName(host) ? Error() : notAnAddress();
}

std::optional<std::string> NormalizedMac(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c == ':' || c == '-') continue;
    if (!isHexDigit(c)) return std::nullopt;
    digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (digits.size() != 12) return std::nullopt;
  return digits;
}
