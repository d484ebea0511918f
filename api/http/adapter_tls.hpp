#pragma once

// The TLS settings of the adapters that need a key, and only theirs.

#include <utility>

#include "api/error.hpp"

namespace boost::asio::ssl {
class context;
}

namespace daikin::http {

// The one client context of these adapters, made on first use, so that a
// run without such a unit never starts OpenSSL. They offer TLS 1.2 with a
// self-signed certificate, sign the handshake with SHA-1 (and may offer a
// 1024-bit DH group) and need legacy renegotiation, which OpenSSL 3
// refuses by default: the context takes TLS 1.2 and later, legacy server
// connect, security level 0, and checks no certificate (there is no
// authority to check it against; a certificate pin stands in for it).
// The error says why OpenSSL would not make it.
std::pair<boost::asio::ssl::context*, Error> AdapterContext();

}  // namespace daikin::http
