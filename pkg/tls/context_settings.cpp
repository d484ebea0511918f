#include "pkg/tls/context_settings.hpp"

#include <string>

namespace tls {
namespace {

brisko::Error refused(const char* setting) {
  return brisko::Error::New(std::string("TLS settings: cannot set the ") + setting);
}

}  // namespace

brisko::Error Apply(SSL_CTX* context, const ContextSettings& settings) {
  if (SSL_CTX_set_min_proto_version(context, settings.minVersion) != 1 ||
      SSL_CTX_set_max_proto_version(context, settings.maxVersion) != 1) {
    return refused("protocol range");
  }
  SSL_CTX_clear_options(context, SSL_CTX_get_options(context));
  SSL_CTX_set_options(context, settings.options);
  if (SSL_CTX_set_cipher_list(context, settings.cipherList) != 1) return refused("cipher list");
  // The cipher list may name a level too; set after it, this one holds.
  SSL_CTX_set_security_level(context, settings.securityLevel);
  if (SSL_CTX_set_ciphersuites(context, settings.cipherSuites) != 1) {
    return refused("TLS 1.3 cipher suites");
  }
  // A configuration's ClientSignatureAlgorithms would otherwise stay: what a
  // server asks a client's certificate to sign with.
  if (settings.signatureAlgorithms == nullptr ||
      SSL_CTX_set1_sigalgs_list(context, settings.signatureAlgorithms) != 1 ||
      SSL_CTX_set1_client_sigalgs_list(context, settings.signatureAlgorithms) != 1) {
    return refused("signature algorithms");
  }
  if (settings.groups == nullptr || SSL_CTX_set1_groups_list(context, settings.groups) != 1) {
    return refused("groups");
  }
  // RequestCAFile and ClientCAFile: names a handshake would send.
  SSL_CTX_set0_CA_list(context, nullptr);
  SSL_CTX_set_client_CA_list(context, nullptr);
  // RecordPadding: 1 is none.
  if (SSL_CTX_set_block_padding(context, 1) != 1) return refused("record padding");
  return {};
}

}  // namespace tls
