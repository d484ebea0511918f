#pragma once

// The TLS side of an adapter that needs a key, as these adapters shake hands.

#include <memory>
#include <string>
#include <utility>

#include "pkg/error/error.hpp"

namespace boost::asio::ssl {
class context;
}

namespace sim {

// A server context with a certificate made now: self-signed, RSA 1024,
// signed with SHA-1, subject C=JP, ST=Osaka, O=DAIKIN INDUSTRIES,LTD.,
// CN=daikin-adapter; TLS 1.2 only, ECDHE-RSA-AES128-GCM-SHA256 over P-256,
// and handshake signatures of RSA with SHA-1 only at security level 0,
// every one of them set here whatever the system's configuration says. A
// client at OpenSSL 3's default level fails the handshake with it. It
// resumes sessions by ID and by ticket. With a stateDir the key and the
// certificate are kept there (adapter-key.pem, adapter-certificate.pem,
// made at the first start), so that a unit started again shows the same
// certificate, as an adapter does after a power cut.
std::pair<std::unique_ptr<boost::asio::ssl::context>, brisko::Error> AdapterServerContext(
    const std::string& stateDir = {});

}  // namespace sim
