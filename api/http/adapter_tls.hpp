#pragma once

// The TLS settings of the adapters that need a key, and only theirs.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "api/error.hpp"
#include "pkg/tls/context_settings.hpp"

namespace boost::asio::ssl {
class context;
}
struct ssl_st;
struct x509_st;

namespace daikin::http {

// What brisko offers these adapters, all of it set by brisko so that no
// system configuration changes it (each setting and its source are in
// docs/protocols.md). They offer TLS 1.2 with a self-signed certificate,
// sign the handshake with RSA and SHA-1 (and may offer a 1024-bit DH
// group) and need legacy renegotiation, which OpenSSL 3 refuses by
// default: TLS 1.2 and 1.3, OpenSSL's default suites at security level 0,
// its default signatures but those of DSA and SHA-224, with RSA+SHA1 and
// ECDSA+SHA1 last, its default groups but the two largest, and legacy
// server connect.
const tls::ContextSettings& AdapterSettings();

// The one client context of these adapters, made with AdapterSettings on
// first use, so that a run without such a unit never starts OpenSSL. It
// checks no chain (there is no authority to check it against; a
// certificate pin stands in for it, see CertificateGate). The error says
// why OpenSSL would not make it.
std::pair<boost::asio::ssl::context*, Error> AdapterContext();

// What the context's verification asks of one connection: in place of a
// chain that no authority vouches for, check is called with the SHA-256
// fingerprint (64 lower-case hex digits) of the certificate that each of
// its handshakes shows, a renegotiation's as well as the first; an error
// ends the handshake, and stays in refused.
struct CertificateGate {
  std::function<Error(std::string_view fingerprint)> check;
  Error refused;
  // Whether a handshake of the connection has shown a certificate (a
  // resumed one shows none).
  bool shown = false;
};

// Ties gate, which must outlive the connection's handshakes, to ssl, a
// connection of AdapterContext's.
void AttachGate(ssl_st* ssl, CertificateGate* gate);

// The SHA-256 fingerprint of a certificate, 64 lower-case hex digits; empty
// for none.
std::string FingerprintOf(x509_st* certificate);

}  // namespace daikin::http
