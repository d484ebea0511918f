#include "api/http/adapter_tls.hpp"

#include <openssl/ssl.h>

#include <boost/asio/ssl/context.hpp>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

namespace daikin::http {
namespace {

namespace ssl = boost::asio::ssl;

struct Made {
  std::unique_ptr<ssl::context> context;
  Error err;
};

// Everything the handshake offers is set here, so that no system policy
// (openssl.cnf's system_default, OPENSSL_CONF, a crypto policy) changes what
// a unit is offered: the adapters sign with RSA+SHA1 only, which strict
// policies leave out.
constexpr const char* kCipherList = "DEFAULT:@SECLEVEL=0";
constexpr const char* kCipherSuites =
    "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";
constexpr const char* kSignatureAlgorithms =
    "RSA+SHA256:RSA+SHA384:RSA+SHA512:RSA-PSS+SHA256:RSA-PSS+SHA384:RSA-PSS+SHA512:"
    "ECDSA+SHA256:ECDSA+SHA384:ECDSA+SHA512:ed25519:RSA+SHA1:ECDSA+SHA1";
constexpr const char* kGroups = "X25519:P-256:P-384:P-521:ffdhe2048:ffdhe3072";
constexpr uint64_t kOptions = SSL_OP_LEGACY_SERVER_CONNECT | SSL_OP_NO_COMPRESSION | SSL_OP_ALL;

Error settle(SSL_CTX* native) {
  if (SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_max_proto_version(native, TLS1_3_VERSION) != 1) {
    return Error::New("TLS settings: cannot set the protocol range");
  }
  SSL_CTX_clear_options(native, SSL_CTX_get_options(native));
  SSL_CTX_set_options(native, kOptions);
  // Level 0 lets the SHA-1 handshake signature and small keys through; it is
  // also set by the cipher list, and set again here so that the order of the
  // two cannot matter.
  if (SSL_CTX_set_cipher_list(native, kCipherList) != 1) {
    return Error::New("TLS settings: cannot set the cipher list");
  }
  SSL_CTX_set_security_level(native, 0);
  if (SSL_CTX_set_ciphersuites(native, kCipherSuites) != 1) {
    return Error::New("TLS settings: cannot set the TLS 1.3 cipher suites");
  }
  if (SSL_CTX_set1_sigalgs_list(native, kSignatureAlgorithms) != 1) {
    return Error::New("TLS settings: cannot set the signature algorithms");
  }
  if (SSL_CTX_set1_groups_list(native, kGroups) != 1) {
    return Error::New("TLS settings: cannot set the groups");
  }
  return {};
}

Made make() {
  try {
    auto context = std::make_unique<ssl::context>(ssl::context::tls_client);
    if (Error err = settle(context->native_handle())) return {nullptr, err};
    context->set_verify_mode(ssl::verify_none);
    return {std::move(context), {}};
  } catch (const std::exception& e) {
    return {nullptr, Error::New(std::string("TLS settings: ") + e.what())};
  }
}

}  // namespace

std::pair<ssl::context*, Error> AdapterContext() {
  // Made once, on the first unit that needs it, and kept for the process.
  static Made made = make();
  return {made.context.get(), made.err};
}

}  // namespace daikin::http
