#include "api/http/address.hpp"

#include <algorithm>
#include <charconv>

#include "pkg/text/quote.hpp"

namespace daikin::http {
namespace {

std::optional<std::string> parseAuthority(std::string_view authority, std::uint16_t defaultPort,
                                          UnitAddress& out) {
  std::string_view port;
  if (authority.starts_with('[')) {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return std::string("missing ']' in host");
    out.host = authority.substr(1, close - 1);
    auto after = authority.substr(close + 1);
    if (!after.empty() && !after.starts_with(':')) {
      return "invalid port " + text::Quote(after) + " after host";
    }
    port = after.empty() ? after : after.substr(1);
  } else {
    auto colon = authority.rfind(':');
    out.host = authority.substr(0, colon);
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    if (out.host.find(':') != std::string::npos) {
      return std::string("IPv6 address without brackets in host");
    }
  }
  if (out.host.empty()) return std::string("missing host in URL");
  out.port = defaultPort;
  if (!port.empty()) {  // "host:" takes the default port too
    unsigned value = 0;
    auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (ec != std::errc() || ptr != port.data() + port.size() || value > 65535) {
      std::string given = ":";
      given += port;
      return "invalid port " + text::Quote(given) + " after host";
    }
    out.port = static_cast<std::uint16_t>(value);
  }
  boost::system::error_code ec;
  auto literal = boost::asio::ip::make_address(out.host, ec);
  if (!ec) out.literal = literal;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> badCharacter(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) {
      return "invalid character " + text::QuoteChar(c) + " in URL";
    }
  }
  return std::nullopt;
}

std::optional<std::string> parseAddress(std::string_view address, std::uint16_t defaultPort,
                                        UnitAddress& out) {
  if (auto cause = badCharacter(address)) return cause;
  auto end = std::min(address.find_first_of("/?#"), address.size());
  out.authority = address.substr(0, end);
  out.path = address.substr(end);
  return parseAuthority(out.authority, defaultPort, out);
}

std::string requestTarget(const UnitAddress& address, std::string_view target) {
  std::string_view first = address.path.empty() ? target : std::string_view(address.path);
  std::string joined;
  if (!first.starts_with('/')) joined += '/';
  joined += address.path;
  joined += target;
  joined.resize(std::min(joined.find('#'), joined.size()));
  return joined;
}

}  // namespace daikin::http
