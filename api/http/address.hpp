#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/ip/address.hpp>

// A unit's address as its requests need it: split once, the way a URL
// parser splits "http://" + address.
namespace daikin::http {

struct UnitAddress {
  std::string authority;  // the Host header
  std::string host;       // without brackets
  std::uint16_t port = 80;
  std::optional<boost::asio::ip::address> literal;  // when host is an IP literal
  std::string path;  // what follows the authority in the address; leads every target
};

// Splits "host", "host:port", "[v6]" or "[v6]:port", each optionally
// followed by a path; the authority ends at the first "/", "?" or "#".
// defaultPort is taken where the address names none. Returns the cause when
// no request can be made to it.
std::optional<std::string> parseAddress(std::string_view address, std::uint16_t defaultPort,
                                        UnitAddress& out);

// Blanks and control bytes would break the request line or the Host header.
std::optional<std::string> badCharacter(std::string_view text);

// The path and query that go on the request line: the address's own path,
// then the target, without a fragment.
std::string requestTarget(const UnitAddress& address, std::string_view target);

}  // namespace daikin::http
