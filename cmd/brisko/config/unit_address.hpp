#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pkg/error/error.hpp"

// Whether a text given by the user may name a unit: a host name, an IPv4
// address of exactly four decimal parts, or an IPv6 address in brackets,
// each optionally followed by ":PORT". The C library reads "8080", "10.1" or
// "0x7f.1" as IPv4 numbers, and 0.0.0.0/8, multicast and broadcast
// addresses name no unit: all are refused before anything is connected.
//
// The error holds only the reason, which starts with "not", so that callers
// can say `address "8080" is <reason>` or `invalid argument ...: <reason>`.
brisko::Error CheckUnitAddress(std::string_view address);

// A MAC as a keys: entry or a discovery answer may give it, as 12 upper-case
// hex digits without ":" or "-"; nothing for text that is no MAC.
std::optional<std::string> NormalizedMac(std::string_view text);
