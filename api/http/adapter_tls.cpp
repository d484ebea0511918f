#include "api/http/adapter_tls.hpp"

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <boost/asio/ssl/context.hpp>

#include <array>
#include <exception>
#include <memory>
#include <string>

#include "pkg/text/hex.hpp"

namespace daikin::http {
namespace {

namespace ssl = boost::asio::ssl;

struct Made {
  std::unique_ptr<ssl::context> context;
  Error err;
};

// Where a connection keeps its gate.
int gateIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// OpenSSL's verification of each handshake's certificate, replaced whole:
// the gate's check decides. Nothing thrown leaves it into OpenSSL.
int checkByGate(X509_STORE_CTX* store, void*) {
  auto* ssl =
      static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* gate =
      ssl == nullptr ? nullptr : static_cast<CertificateGate*>(SSL_get_ex_data(ssl, gateIndex()));
  if (gate == nullptr) return 1;
  gate->shown = true;
  try {
    gate->refused =
        gate->check ? gate->check(FingerprintOf(X509_STORE_CTX_get0_cert(store))) : Error();
  } catch (const std::exception& e) {
    gate->refused = Error::New(std::string("certificate check: ") + e.what());
  }
  if (!gate->refused) return 1;
  X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
  return 0;
}

Made make() {
  try {
    auto context = std::make_unique<ssl::context>(ssl::context::tls_client);
    if (Error err = tls::Apply(context->native_handle(), AdapterSettings())) {
      return {nullptr, err};
    }
    // Verification on, so that its outcome counts, but by the gate alone.
    context->set_verify_mode(ssl::verify_peer);
    SSL_CTX_set_cert_verify_callback(context->native_handle(), checkByGate, nullptr);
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

void AttachGate(SSL* ssl, CertificateGate* gate) { SSL_set_ex_data(ssl, gateIndex(), gate); }

std::string FingerprintOf(X509* certificate) {
  if (certificate == nullptr) return {};
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
  unsigned size = 0;
  if (X509_digest(certificate, EVP_sha256(), digest.data(), &size) != 1) return {};
  return text::HexBytes({reinterpret_cast<const char*>(digest.data()), size});
}

std::pair<ssl::context*, Error> AdapterContext() {
  // Made once, on the first unit that needs it, and kept for the process.
  static Made made = make();
  return {made.context.get(), made.err};
}

}  // namespace daikin::http
