#pragma once

// Every setting of an OpenSSL context that decides what its handshakes
// offer and take, set by the program itself: OpenSSL applies the system's
// configuration (openssl.cnf's system_default, OPENSSL_CONF, a crypto
// policy) to every context it makes, and these replace all of it.

#include <openssl/ssl.h>

#include <cstdint>

#include "pkg/error/error.hpp"

namespace tls {

struct ContextSettings {
  int minVersion = TLS1_2_VERSION;
  int maxVersion = TLS1_3_VERSION;
  // Every other option is cleared, those the configuration set included.
  std::uint64_t options = SSL_OP_NO_COMPRESSION | SSL_OP_ENABLE_MIDDLEBOX_COMPAT;
  // TLS 1.2 and before, in OpenSSL's cipher-list syntax.
  const char* cipherList = "DEFAULT";
  // TLS 1.3.
  const char* cipherSuites =
      "TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256:TLS_AES_128_GCM_SHA256";
  // The handshake signatures offered (a client) or made and asked for (a
  // server), in OpenSSL's list syntax ("RSA+SHA256:RSA+SHA1").
  const char* signatureAlgorithms = nullptr;
  // The key exchange groups ("X25519:P-256").
  const char* groups = nullptr;
  int securityLevel = 1;
};

// Sets all of `settings` on context, and clears what no setting of them
// covers but a configuration may set: the certificate authorities a
// handshake names, the record padding. The error names the setting that
// OpenSSL refused.
brisko::Error Apply(SSL_CTX* context, const ContextSettings& settings);

}  // namespace tls
