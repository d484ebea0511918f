#pragma once

// The adapters that need a key: HTTPS, a terminal UUID on every request,
// and the UUID registered with the key when the adapter does not know it.

#include <functional>
#include <memory>
#include <string>

#include "api/http/tls_connection.hpp"
#include "api/http/transport.hpp"

namespace daikin::http {

// What a client needs to be let in by such an adapter. Both the key and a
// registered UUID open the unit: neither goes into any text this library
// gives.
struct KeyAccess {
  // The 13 digits on the adapter's sticker.
  std::string key;
  // 32 lower-case hex digits, the unit's own.
  std::string uuid;
  // Asked of every certificate the unit shows; may be empty: every
  // certificate is taken.
  CertificateCheck checkCertificate;
  // Called once the adapter has confirmed the registration; may be empty.
  std::function<void()> onRegistered;
  // Told of each full handshake; may be empty.
  HandshakeLog onHandshake;
};

// Requests over TlsConnection, each with `X-Daikin-uuid: UUID`. A request
// that the adapter answers 403 registers the UUID
// (/common/register_terminal?key=KEY) and is sent once more, once a round
// (see Transport::NewRound); a 403 to the
// registration reads `Get "https://ADDR/common/register_terminal?key=REDACTED":
// 403 Forbidden: the adapter refused the key`.
std::unique_ptr<Transport> NewKeyedTransport(std::string address, Limits limits, Retries retries,
                                             KeyAccess access);

}  // namespace daikin::http
