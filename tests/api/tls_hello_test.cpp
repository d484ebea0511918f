// The ClientHello reader on the ClientHello OpenSSL writes with brisko's
// settings for the adapters, and on every way a message may be cut short.
#include "api/http/tls_hello.hpp"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "api/http/adapter_tls.hpp"

namespace daikin::http {
namespace {

using Bytes = std::vector<unsigned char>;

// The first handshake message a client with these settings sends, taken
// out of its TLS record.
Bytes clientHelloOf(const tls::ContextSettings& settings) {
  std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> context(SSL_CTX_new(TLS_client_method()),
                                                       SSL_CTX_free);
  EXPECT_FALSE(tls::Apply(context.get(), settings));
  std::unique_ptr<SSL, void (*)(SSL*)> ssl(SSL_new(context.get()), SSL_free);
  BIO* in = BIO_new(BIO_s_mem());
  BIO* out = BIO_new(BIO_s_mem());
  SSL_set_bio(ssl.get(), in, out);
  EXPECT_EQ(SSL_connect(ssl.get()), -1);  // waits for the server
  Bytes record(1 << 16);
  int size = BIO_read(out, record.data(), static_cast<int>(record.size()));
  EXPECT_GT(size, 5);
  // The record's header: handshake, its version, its length.
  EXPECT_EQ(record[0], 22);
  record.resize(static_cast<std::size_t>(size));
  return Bytes(record.begin() + 5, record.end());
}

TEST(ClientHello, ReadsTheVersionsAndSignaturesOpenSslOffers) {
  HelloOffer offer;
  ASSERT_TRUE(ReadClientHello(clientHelloOf(AdapterSettings()), offer));
  EXPECT_EQ(offer.versions, (std::vector<std::uint16_t>{0x0304, 0x0303}));
  std::vector<std::string> names;
  for (std::uint16_t code : offer.signatures) names.push_back(SignatureName(code));
  EXPECT_EQ(names, (std::vector<std::string>{
                       "ecdsa_secp256r1_sha256", "ecdsa_secp384r1_sha384", "ecdsa_secp521r1_sha512",
                       "ed25519", "ed448", "rsa_pss_rsae_sha256", "rsa_pss_rsae_sha384",
                       "rsa_pss_rsae_sha512", "rsa_pss_pss_sha256", "rsa_pss_pss_sha384",
                       "rsa_pss_pss_sha512", "rsa_pkcs1_sha256", "rsa_pkcs1_sha384",
                       "rsa_pkcs1_sha512", "rsa_pkcs1_sha1", "ecdsa_sha1"}));

  // A TLS 1.2 hello has no supported_versions: its one version stands.
  tls::ContextSettings upTo12 = AdapterSettings();
  upTo12.maxVersion = TLS1_2_VERSION;
  upTo12.signatureAlgorithms = "RSA+SHA1";
  ASSERT_TRUE(ReadClientHello(clientHelloOf(upTo12), offer));
  EXPECT_EQ(offer.versions, (std::vector<std::uint16_t>{0x0303}));
  EXPECT_EQ(offer.signatures, (std::vector<std::uint16_t>{0x0201}));
}

TEST(ClientHello, AnythingButAWholeClientHelloIsRefusedAndChangesNothing) {
  const Bytes hello = clientHelloOf(AdapterSettings());
  const HelloOffer before{{0x0301}, {0x0401}};
  auto refused = [&](const Bytes& bytes) {
    HelloOffer offer = before;
    bool read = ReadClientHello(bytes, offer);
    EXPECT_EQ(offer.versions, before.versions);
    EXPECT_EQ(offer.signatures, before.signatures);
    return !read;
  };
  for (std::size_t size = 0; size < hello.size(); ++size) {
    SCOPED_TRACE(size);
    EXPECT_TRUE(refused(Bytes(hello.begin(), hello.begin() + static_cast<long>(size))));
  }
  Bytes longer = hello;
  longer.push_back(0);
  EXPECT_TRUE(refused(longer));
  Bytes serverHello = hello;
  serverHello[0] = 2;
  EXPECT_TRUE(refused(serverHello));

  // A hello of its own: the fixed fields, then one extension,
  // signature_algorithms, whose list is given.
  auto withSignatureList = [](const Bytes& list) {
    auto sized = [](std::size_t header, std::size_t size, const Bytes& content) {
      Bytes out;
      for (std::size_t i = header; i-- > 0;)
        out.push_back(static_cast<unsigned char>(size >> 8 * i));
      for (unsigned char byte : content) out.push_back(byte);
      return out;
    };
    Bytes extension = {0x00, 0x0d};
    for (unsigned char byte : sized(2, list.size(), list)) extension.push_back(byte);
    Bytes body = {0x03, 0x03};
    for (int i = 0; i < 32; ++i) body.push_back(0);  // random
    // No session, one suite, no compression.
    for (unsigned char byte : Bytes{0x00, 0x00, 0x02, 0x00, 0x2f, 0x01, 0x00}) body.push_back(byte);
    for (unsigned char byte : sized(2, extension.size(), extension)) body.push_back(byte);
    Bytes message = {0x01};
    for (unsigned char byte : sized(3, body.size(), body)) message.push_back(byte);
    return message;
  };
  HelloOffer offer;
  ASSERT_TRUE(ReadClientHello(withSignatureList({0x00, 0x02, 0x02, 0x01}), offer));
  EXPECT_EQ(offer.versions, (std::vector<std::uint16_t>{0x0303}));
  EXPECT_EQ(offer.signatures, (std::vector<std::uint16_t>{0x0201}));
  EXPECT_TRUE(refused(withSignatureList({0x00, 0x03, 0x02, 0x01, 0x04})));  // odd length
  EXPECT_TRUE(refused(withSignatureList({0x00, 0x04, 0x02, 0x01})));        // past its data
  EXPECT_TRUE(refused(withSignatureList({0x00, 0x02, 0x02, 0x01, 0x00})));  // data left over
}

TEST(ClientHello, NamesOfVersionsAndSignatures) {
  EXPECT_EQ(VersionName(0x0303), "TLS 1.2");
  EXPECT_EQ(VersionName(0x0304), "TLS 1.3");
  EXPECT_EQ(VersionName(0x0300), "SSL 3.0");
  EXPECT_EQ(VersionName(0x7a7a), "0x7a7a");
  EXPECT_EQ(SignatureName(0x0201), "rsa_pkcs1_sha1");
  EXPECT_EQ(SignatureName(0x080b), "rsa_pss_pss_sha512");
  EXPECT_EQ(SignatureName(0x0a0a), "0x0a0a");
}

}  // namespace
}  // namespace daikin::http
