#pragma once

#include <string>
#include <vector>

#include "api/discovery/interfaces.hpp"

namespace daikin::detail {

// Whether discovery broadcasts on an interface with these kernel flags.
bool qualifies(unsigned int kernelFlags);

// 192.168.1.255
std::string dottedText(const Ipv4Address& address);

// [192.168.1.255 10.0.0.255]
std::string listText(const std::vector<Ipv4Address>& addresses);

}  // namespace daikin::detail
