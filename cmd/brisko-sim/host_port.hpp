#pragma once

#include <fmt/format.h>

#include <string>

namespace sim {

// "HOST:PORT", with an IPv6 host in brackets.
inline std::string HostPort(const std::string& host, bool v6, unsigned port) {
  return v6 ? fmt::format("[{}]:{}", host, port) : fmt::format("{}:{}", host, port);
}

}  // namespace sim
