#include "cmd/brisko-sim/tls_server.hpp"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <boost/asio/ssl/context.hpp>

#include <exception>
#include <string>

#include "pkg/tls/context_settings.hpp"

namespace sim {
namespace {

namespace ssl = boost::asio::ssl;
using brisko::Error;

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
  void operator()(X509* certificate) const { X509_free(certificate); }
};

std::unique_ptr<EVP_PKEY, KeyFree> makeKey() {
  return std::unique_ptr<EVP_PKEY, KeyFree>(EVP_RSA_gen(1024));
}

std::unique_ptr<X509, CertificateFree> makeCertificate(EVP_PKEY* key) {
  std::unique_ptr<X509, CertificateFree> certificate(X509_new());
  if (!certificate) return nullptr;
  X509* c = certificate.get();
  X509_set_version(c, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(c), 1);
  X509_gmtime_adj(X509_getm_notBefore(c), 0);
  X509_gmtime_adj(X509_getm_notAfter(c), 10L * 365 * 24 * 3600);
  X509_set_pubkey(c, key);
  X509_NAME* name = X509_get_subject_name(c);
  auto add = [name](const char* field, const char* value) {
    X509_NAME_add_entry_by_txt(name, field, MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(value), -1, -1, 0);
  };
  add("C", "JP");
  add("ST", "Osaka");
  add("O", "DAIKIN INDUSTRIES,LTD.");
  add("CN", "daikin-adapter");
  X509_set_issuer_name(c, name);
  if (X509_sign(c, key, EVP_sha1()) == 0) return nullptr;
  return certificate;
}

// The adapters' side of the handshake, all of it set here as brisko sets its
// own, so that no system configuration changes what the unit takes.
const tls::ContextSettings kAdapterSettings = {
    .minVersion = TLS1_2_VERSION,
    .maxVersion = TLS1_2_VERSION,
    .cipherList = "ECDHE-RSA-AES128-GCM-SHA256:@SECLEVEL=0",
    .signatureAlgorithms = "RSA+SHA1",
    // The captures name the suite, not the curve: the one every TLS stack has.
    .groups = "P-256",
    .securityLevel = 0,
};

}  // namespace

std::pair<std::unique_ptr<ssl::context>, Error> AdapterServerContext() {
  try {
    auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
    SSL_CTX* native = context->native_handle();
    if (auto err = tls::Apply(native, kAdapterSettings)) return {nullptr, err};
    auto key = makeKey();
    if (!key) return {nullptr, Error::New("cannot make an RSA key")};
    auto certificate = makeCertificate(key.get());
    if (!certificate) return {nullptr, Error::New("cannot make a certificate")};
    if (SSL_CTX_use_certificate(native, certificate.get()) != 1 ||
        SSL_CTX_use_PrivateKey(native, key.get()) != 1) {
      return {nullptr, Error::New("cannot take the certificate made")};
    }
    static const unsigned char kSessionContext[] = "brisko-sim";
    SSL_CTX_set_session_id_context(native, kSessionContext, sizeof kSessionContext - 1);
    return {std::move(context), Error()};
  } catch (const std::exception& e) {
    return {nullptr, Error::New(std::string("TLS: ") + e.what())};
  }
}

}  // namespace sim
