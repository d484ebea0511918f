#pragma once

// One unit's HTTPS connection, with the TLS settings of the adapters that
// need a key.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/http/tls_hello.hpp"
#include "api/http/transport.hpp"

namespace daikin::http {

// What a full handshake (one that resumed no session) offered the unit and
// what the unit chose, for a log.
struct Handshake {
  HelloOffer offered;
  // Empty where the handshake failed before the unit chose.
  std::string version;  // "TLS 1.2"
  std::string cipher;   // in OpenSSL's names: "ECDHE-RSA-AES128-GCM-SHA256"
  // Empty where the unit signed nothing, or the handshake ended before.
  std::string signature;  // "rsa_pkcs1_sha1"
  std::string group;      // "secp256r1"

  // "offered TLS 1.3, TLS 1.2 with signatures ecdsa_secp256r1_sha256, …;
  // the unit chose TLS 1.2, ECDHE-RSA-AES128-GCM-SHA256, signature
  // rsa_pkcs1_sha1, group secp256r1", or "…; the handshake ended before
  // the unit chose".
  std::string String() const;
};

// Told of each full handshake, whether it succeeded or not.
using HandshakeLog = std::function<void(const Handshake&)>;

// Whether the certificate a unit shows is the one to trust, from its
// SHA-256 fingerprint (64 lower-case hex digits); called after every
// handshake, before any request goes out. An error ends the request with
// its text as the cause.
using CertificateCheck = std::function<Error(std::string_view fingerprint)>;

struct TlsOptions {
  // Sent with every request, after Host.
  std::vector<Header> headers;
  // May be empty: every certificate is taken.
  CertificateCheck checkCertificate;
  // May be empty; set, it costs a copy of each ClientHello.
  HandshakeLog onHandshake;
};

// As Connection, over TLS (port 443 unless the address names one). Where
// the unit closes the connection after each reply, as these adapters do,
// the next connection resumes the TLS session of the last, so that a unit's
// requests cost one full handshake. Failures read
// `Get "https://ADDR/PATH": cause`; a handshake that fails gives OpenSSL's
// reason: "TLS handshake failed: wrong signature type".
class TlsConnection final : public Transport {
 public:
  TlsConnection(std::string address, Limits limits, Retries retries, TlsOptions options);
  ~TlsConnection() override;

  boost::asio::awaitable<Error> Get(std::string_view target, Response& out) override;
  boost::asio::awaitable<Error> Post(std::string_view target, std::string_view contentType,
                                     std::string_view body, Response& out) override;
  Error StatusError(std::string_view method, std::string_view target,
                    unsigned status) const override;
  void Close() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace daikin::http
