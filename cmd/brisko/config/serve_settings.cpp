#include "cmd/brisko/config/serve_settings.hpp"

#include <arpa/inet.h>

#include <charconv>

#include "cmd/brisko/config/least_duration.hpp"

namespace {

// Units reset or drop commands when polled too often.
constexpr DurationFloor kShortestEvery{std::chrono::seconds(10), "10s", "BRISKO_TEST_SERVE_FLOOR"};

bool isIpv4(const std::string& host) {
  in_addr parsed{};
  return inet_pton(AF_INET, host.c_str(), &parsed) == 1;
}

bool isIpv6(const std::string& host) {
  in6_addr parsed{};
  return inet_pton(AF_INET6, host.c_str(), &parsed) == 1;
}

}  // namespace

brisko::Error ParseListen(std::string_view text, std::optional<ListenAddress>& out) {
  if (text == "off") {
    out.reset();
    return {};
  }
  const brisko::Error notOne =
      brisko::Error::New("not HOST:PORT (an IP address, or none for every interface) or off");
  size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return notOne;
  std::string_view host = text.substr(0, colon);
  std::string_view port = text.substr(colon + 1);
  ListenAddress address;
  if (host.starts_with('[') && host.ends_with(']') && host.size() > 2) {
    address.host = std::string(host.substr(1, host.size() - 2));
    if (!isIpv6(address.host)) return notOne;
  } else {
    address.host = std::string(host);
    // inet_pton takes exactly four decimal parts, where inet_aton takes 10.1.
    if (!address.host.empty() && !isIpv4(address.host)) return notOne;
  }
  unsigned number = 0;
  auto [end, err] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (port.empty() || err != std::errc() || end != port.data() + port.size() || number > 65535 ||
      (port.size() > 1 && port.front() == '0')) {
    return brisko::Error::New("want a port of 0 to 65535 after the last colon");
  }
  address.port = static_cast<std::uint16_t>(number);
  out = std::move(address);
  return {};
}

brisko::Error ParseServeEvery(std::string_view text, std::chrono::milliseconds& out) {
  return ParseLeastDuration(text, kShortestEvery, out);
}

std::string ListenText(const ListenAddress& address) {
  std::string host =
      address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host;
  return host + ":" + std::to_string(address.port);
}
