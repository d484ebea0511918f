#include "api/http/adapter_tls.hpp"

#include <openssl/ssl.h>

#include <boost/asio/ssl/context.hpp>

#include <exception>
#include <memory>
#include <string>

namespace daikin::http {
namespace {

namespace ssl = boost::asio::ssl;

struct Made {
  std::unique_ptr<ssl::context> context;
  Error err;
};

Made make() {
  try {
    auto context = std::make_unique<ssl::context>(ssl::context::tls_client);
    if (Error err = tls::Apply(context->native_handle(), AdapterSettings())) {
      return {nullptr, err};
    }
    context->set_verify_mode(ssl::verify_none);
    return {std::move(context), {}};
  } catch (const std::exception& e) {
    return {nullptr, Error::New(std::string("TLS settings: ") + e.what())};
  }
}

}  // namespace

const tls::ContextSettings& AdapterSettings() {
  static const tls::ContextSettings kSettings = {
      .minVersion = TLS1_2_VERSION,
      .maxVersion = TLS1_3_VERSION,
      // OpenSSL 3's own defaults, and legacy server connect: the adapters
      // answer without the renegotiation extension. The workarounds of
      // SSL_OP_ALL are for old servers such as these.
      .options = SSL_OP_NO_COMPRESSION | SSL_OP_ENABLE_MIDDLEBOX_COMPAT |
                 SSL_OP_LEGACY_SERVER_CONNECT | SSL_OP_ALL,
      // DEFAULT is OpenSSL's built-in list, which no configuration changes.
      .cipherList = "DEFAULT:@SECLEVEL=0",
      .cipherSuites = "TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256:TLS_AES_128_GCM_SHA256",
      .signatureAlgorithms =
          "ECDSA+SHA256:ECDSA+SHA384:ECDSA+SHA512:ed25519:ed448:RSA-PSS+SHA256:RSA-PSS+SHA384:"
          "RSA-PSS+SHA512:rsa_pss_pss_sha256:rsa_pss_pss_sha384:rsa_pss_pss_sha512:"
          "RSA+SHA256:RSA+SHA384:RSA+SHA512:RSA+SHA1:ECDSA+SHA1",
      .groups = "X25519:P-256:X448:P-521:P-384:ffdhe2048:ffdhe3072:ffdhe4096",
      // Level 0 lets the SHA-1 handshake signature and small keys through.
      .securityLevel = 0,
  };
  return kSettings;
}

std::pair<ssl::context*, Error> AdapterContext() {
  // Made once, on the first unit that needs it, and kept for the process.
  static Made made = make();
  return {made.context.get(), made.err};
}

}  // namespace daikin::http
