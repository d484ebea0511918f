#pragma once

// The TLS settings of the adapters that need a key, and only theirs.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "api/error.hpp"

namespace boost::asio::ssl {
class context;
}
struct ssl_st;
struct x509_st;

namespace daikin::http {

// The one client context of these adapters, made on first use, so that a
// run without such a unit never starts OpenSSL. They offer TLS 1.2 with a
// self-signed certificate, sign the handshake with SHA-1 (and may offer a
// 1024-bit DH group) and need legacy renegotiation, which OpenSSL 3
// refuses by default: the context takes TLS 1.2 and later, legacy server
// connect, security level 0, and checks no certificate (there is no
// authority to check it against; a certificate pin stands in for it, see
// CertificateGate). The error says why OpenSSL would not make it.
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
