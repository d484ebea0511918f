#include "api/http/tls_hello.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace daikin::http {
namespace {

constexpr unsigned char kClientHello = 1;
constexpr std::uint16_t kSignatureAlgorithms = 13;
constexpr std::uint16_t kSupportedVersions = 43;

// Reads big-endian fields off the front of a message; a read past its end
// fails.
class Reader {
 public:
  explicit Reader(std::span<const unsigned char> bytes) : bytes_(bytes) {}

  std::optional<std::uint32_t> number(std::size_t size) {
    if (size > bytes_.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (unsigned char byte : bytes_.first(size)) value = value << 8 | byte;
    bytes_ = bytes_.subspan(size);
    return value;
  }

  bool skip(std::size_t size) {
    if (size > bytes_.size()) return false;
    bytes_ = bytes_.subspan(size);
    return true;
  }

  // The field that a length of lengthSize bytes gives the size of.
  std::optional<Reader> field(std::size_t lengthSize) {
    auto size = number(lengthSize);
    if (!size || *size > bytes_.size()) return std::nullopt;
    Reader inner(bytes_.first(*size));
    bytes_ = bytes_.subspan(*size);
    return inner;
  }

  // The two-byte codes that fill the rest.
  std::optional<std::vector<std::uint16_t>> codes() {
    if (bytes_.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint16_t> list;
    while (auto code = number(2)) list.push_back(static_cast<std::uint16_t>(*code));
    return list;
  }

  bool empty() const { return bytes_.empty(); }

 private:
  std::span<const unsigned char> bytes_;
};

// The codes of a list whose length takes lengthSize bytes, where it fills
// the extension's data.
std::optional<std::vector<std::uint16_t>> listOf(Reader data, std::size_t lengthSize) {
  auto list = data.field(lengthSize);
  if (!list || !data.empty()) return std::nullopt;
  return list->codes();
}

constexpr std::array<std::pair<std::uint16_t, const char*>, 21> kSignatureNames = {{
    {0x0201, "rsa_pkcs1_sha1"},
    {0x0203, "ecdsa_sha1"},
    {0x0301, "rsa_pkcs1_sha224"},
    {0x0303, "ecdsa_sha224"},
    {0x0401, "rsa_pkcs1_sha256"},
    {0x0403, "ecdsa_secp256r1_sha256"},
    {0x0501, "rsa_pkcs1_sha384"},
    {0x0503, "ecdsa_secp384r1_sha384"},
    {0x0601, "rsa_pkcs1_sha512"},
    {0x0603, "ecdsa_secp521r1_sha512"},
    {0x0804, "rsa_pss_rsae_sha256"},
    {0x0805, "rsa_pss_rsae_sha384"},
    {0x0806, "rsa_pss_rsae_sha512"},
    {0x0807, "ed25519"},
    {0x0808, "ed448"},
    {0x0809, "rsa_pss_pss_sha256"},
    {0x080a, "rsa_pss_pss_sha384"},
    {0x080b, "rsa_pss_pss_sha512"},
    {0x081a, "ecdsa_brainpoolP256r1tls13_sha256"},
    {0x081b, "ecdsa_brainpoolP384r1tls13_sha384"},
    {0x081c, "ecdsa_brainpoolP512r1tls13_sha512"},
}};

std::string hexCode(std::uint16_t code) { return fmt::format("0x{:04x}", code); }

}  // namespace

bool ReadClientHello(std::span<const unsigned char> message, HelloOffer& out) {
  Reader whole(message);
  if (whole.number(1) != kClientHello) return false;
  auto body = whole.field(3);
  if (!body || !whole.empty()) return false;
  auto legacyVersion = body->number(2);
  // random, session_id, cipher_suites, compression_methods
  if (!legacyVersion || !body->skip(32) || !body->field(1) || !body->field(2) || !body->field(1)) {
    return false;
  }
  HelloOffer offer;
  if (!body->empty()) {
    auto extensions = body->field(2);
    if (!extensions || !body->empty()) return false;
    while (!extensions->empty()) {
      auto type = extensions->number(2);
      auto data = extensions->field(2);
      if (!type || !data) return false;
      if (*type != kSupportedVersions && *type != kSignatureAlgorithms) continue;
      bool versions = *type == kSupportedVersions;
      auto codes = listOf(*data, versions ? 1 : 2);
      if (!codes) return false;
      (versions ? offer.versions : offer.signatures) = std::move(*codes);
    }
  }
  if (offer.versions.empty()) offer.versions.push_back(static_cast<std::uint16_t>(*legacyVersion));
  out = std::move(offer);
  return true;
}

std::string VersionName(std::uint16_t code) {
  if (code == 0x0300) return "SSL 3.0";
  if (code >= 0x0301 && code <= 0x0304) return fmt::format("TLS 1.{}", code - 0x0301);
  return hexCode(code);
}

std::string SignatureName(std::uint16_t code) {
  auto known = std::find_if(kSignatureNames.begin(), kSignatureNames.end(),
                            [code](const auto& entry) { return entry.first == code; });
  return known == kSignatureNames.end() ? hexCode(code) : known->second;
}

}  // namespace daikin::http
