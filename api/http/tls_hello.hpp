#pragma once

// What a TLS ClientHello offers, read from the message as it went out, and
// the names of what it lists.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace daikin::http {

// The protocol versions and handshake signatures a ClientHello lists, as
// their code points, in its order.
struct HelloOffer {
  // supported_versions, or the one legacy version where it has none.
  std::vector<std::uint16_t> versions;
  // signature_algorithms; empty where it has none.
  std::vector<std::uint16_t> signatures;
};

// Reads a ClientHello handshake message (its four-byte header first) into
// out; false, and out as it was, for anything else or a message cut short.
bool ReadClientHello(std::span<const unsigned char> message, HelloOffer& out);

// "TLS 1.2" and the like; "0x7a7a" for a code without a name.
std::string VersionName(std::uint16_t code);
// The IANA name of a signature scheme ("rsa_pkcs1_sha1"); "0x0a0a" for a
// code without a name.
std::string SignatureName(std::uint16_t code);

}  // namespace daikin::http
