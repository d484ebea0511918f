#include "cmd/brisko-sim/tls_server.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <boost/asio/ssl/context.hpp>

#include <exception>
#include <string>

#include "pkg/io/disk.hpp"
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

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

// A PEM file's text, whole.
constexpr size_t kMaxPemBytes = 64 * 1024;

Bio memoryOf(const std::string& text) {
  return Bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

std::string textOf(BIO* bio) {
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  return size > 0 ? std::string(data, static_cast<size_t>(size)) : std::string();
}

Error keep(const std::string& path, const std::string& text) {
  return io::SystemDisk().Update(path, kMaxPemBytes,
                                 [&text](std::string_view) { return std::pair(text, Error()); });
}

// The key and certificate of an earlier start, or made now and kept.
Error keptOrMade(const std::string& stateDir, std::unique_ptr<EVP_PKEY, KeyFree>& key,
                 std::unique_ptr<X509, CertificateFree>& certificate) {
  const std::string keyPath = stateDir + "/adapter-key.pem";
  const std::string certificatePath = stateDir + "/adapter-certificate.pem";
  if (auto err = io::SystemDisk().MakePrivateFolders(stateDir)) return err;
  io::FileRead keyFile = io::SystemDisk().Read(keyPath, kMaxPemBytes, io::Access::kPrivate);
  io::FileRead certificateFile =
      io::SystemDisk().Read(certificatePath, kMaxPemBytes, io::Access::kPrivate);
  if (!keyFile.err && !certificateFile.err) {
    key.reset(PEM_read_bio_PrivateKey(memoryOf(keyFile.content).get(), nullptr, nullptr, nullptr));
    certificate.reset(
        PEM_read_bio_X509(memoryOf(certificateFile.content).get(), nullptr, nullptr, nullptr));
    if (!key || !certificate) return Error::New("cannot read the kept key and certificate");
    return {};
  }
  if (!keyFile.missing) return keyFile.err;
  key = makeKey();
  if (!key) return Error::New("cannot make an RSA key");
  certificate = makeCertificate(key.get());
  if (!certificate) return Error::New("cannot make a certificate");
  Bio keyText(BIO_new(BIO_s_mem()));
  Bio certificateText(BIO_new(BIO_s_mem()));
  if (PEM_write_bio_PrivateKey(keyText.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) !=
          1 ||
      PEM_write_bio_X509(certificateText.get(), certificate.get()) != 1) {
    return Error::New("cannot write the key and certificate");
  }
  if (auto err = keep(keyPath, textOf(keyText.get()))) return err;
  return keep(certificatePath, textOf(certificateText.get()));
}

}  // namespace

std::pair<std::unique_ptr<ssl::context>, Error> AdapterServerContext(const std::string& stateDir) {
  try {
    auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
    SSL_CTX* native = context->native_handle();
    if (auto err = tls::Apply(native, kAdapterSettings)) return {nullptr, err};
    std::unique_ptr<EVP_PKEY, KeyFree> key;
    std::unique_ptr<X509, CertificateFree> certificate;
    if (stateDir.empty()) {
      key = makeKey();
      if (!key) return {nullptr, Error::New("cannot make an RSA key")};
      certificate = makeCertificate(key.get());
      if (!certificate) return {nullptr, Error::New("cannot make a certificate")};
    } else if (auto err = keptOrMade(stateDir, key, certificate)) {
      return {nullptr, err};
    }
    if (SSL_CTX_use_certificate(native, certificate.get()) != 1 ||
        SSL_CTX_use_PrivateKey(native, key.get()) != 1) {
      return {nullptr, Error::New("cannot take the certificate")};
    }
    static const unsigned char kSessionContext[] = "brisko-sim";
    SSL_CTX_set_session_id_context(native, kSessionContext, sizeof kSessionContext - 1);
    return {std::move(context), Error()};
  } catch (const std::exception& e) {
    return {nullptr, Error::New(std::string("TLS: ") + e.what())};
  }
}

}  // namespace sim
