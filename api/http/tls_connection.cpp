// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include "api/http/tls_connection.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <boost/asio/ssl/error.hpp>
#include <boost/asio/this_coro.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "api/http/adapter_tls.hpp"
#include "api/http/exchange.hpp"
#include "pkg/error/system_reason.hpp"
#include "pkg/stream/tls_stream.hpp"
#include "pkg/text/case.hpp"

namespace daikin::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace ssl = asio::ssl;
using boost::system::error_code;
using detail::Outcome;

struct SessionFree {
  void operator()(SSL_SESSION* session) const { SSL_SESSION_free(session); }
};
using Session = std::unique_ptr<SSL_SESSION, SessionFree>;

// Empty when the peer showed no certificate.
std::string fingerprintOf(SSL* ssl) {
  X509* certificate = SSL_get1_peer_certificate(ssl);
  std::string fingerprint = FingerprintOf(certificate);
  X509_free(certificate);
  return fingerprint;
}

// OpenSSL's reason alone ("wrong signature type"), without the library's
// name that Asio adds.
std::string reasonOf(const error_code& ec) {
  if (ec.category() == asio::error::get_ssl_category()) {
    if (const char* reason = ERR_reason_error_string(static_cast<unsigned long>(ec.value()))) {
      return reason;
    }
  }
  return brisko::SystemReason(ec);
}

Outcome handshakeFailed(const error_code& ec) {
  if (ec == beast::error::timeout) return detail::timedOut();
  if (detail::closedByPeer(ec) || ec == ssl::error::stream_truncated) {
    return detail::failure("TLS handshake failed: the unit closed the connection", true);
  }
  return detail::failure("TLS handshake failed: " + reasonOf(ec));
}

// The handshake messages a connection's log needs, as they went by.
struct HandshakeMessages {
  // The ClientHello as sent; at most kLargestHello bytes are kept.
  std::vector<unsigned char> clientHello;
  bool serverHello = false;

  static constexpr std::size_t kLargestHello = 1 << 14;
};

void noteMessage(int written, int, int contentType, const void* bytes, std::size_t size, SSL*,
                 void* arg) {
  if (contentType != SSL3_RT_HANDSHAKE || size == 0) return;
  auto& seen = *static_cast<HandshakeMessages*>(arg);
  const auto* message = static_cast<const unsigned char*>(bytes);
  if (written != 0 && message[0] == SSL3_MT_CLIENT_HELLO &&
      size <= HandshakeMessages::kLargestHello) {
    seen.clientHello.assign(message, message + size);
  }
  if (written == 0 && message[0] == SSL3_MT_SERVER_HELLO) seen.serverHello = true;
}

// The IANA code of the signature the unit made, from OpenSSL's names of its
// kind and digest; nothing where it made none or the pair has no code.
std::optional<std::uint16_t> peerSignature(SSL* ssl) {
  int kind = NID_undef;
  int digest = NID_undef;
  if (SSL_get_peer_signature_type_nid(ssl, &kind) != 1) return std::nullopt;
  if (kind == NID_ED25519) return 0x0807;
  if (kind == NID_ED448) return 0x0808;
  if (SSL_get_peer_signature_nid(ssl, &digest) != 1) return std::nullopt;
  struct Pair {
    int kind;
    int digest;
    std::uint16_t code;
  };
  static constexpr Pair kPairs[] = {
      {NID_rsaEncryption, NID_sha1, 0x0201},
      {NID_rsaEncryption, NID_sha224, 0x0301},
      {NID_rsaEncryption, NID_sha256, 0x0401},
      {NID_rsaEncryption, NID_sha384, 0x0501},
      {NID_rsaEncryption, NID_sha512, 0x0601},
      {NID_X9_62_id_ecPublicKey, NID_sha1, 0x0203},
      {NID_X9_62_id_ecPublicKey, NID_sha224, 0x0303},
      {NID_X9_62_id_ecPublicKey, NID_sha256, 0x0403},
      {NID_X9_62_id_ecPublicKey, NID_sha384, 0x0503},
      {NID_X9_62_id_ecPublicKey, NID_sha512, 0x0603},
      {NID_rsassaPss, NID_sha256, 0x0804},
      {NID_rsassaPss, NID_sha384, 0x0805},
      {NID_rsassaPss, NID_sha512, 0x0806},
  };
  for (const Pair& pair : kPairs) {
    if (pair.kind == kind && pair.digest == digest) return pair.code;
  }
  return std::nullopt;
}

// What the handshake on ssl offered and, once the unit answered, what it
// chose.
Handshake handshakeOf(SSL* ssl, const HandshakeMessages& seen) {
  Handshake handshake;
  ReadClientHello(seen.clientHello, handshake.offered);
  if (!seen.serverHello) return handshake;
  handshake.version = VersionName(static_cast<std::uint16_t>(SSL_version(ssl)));
  if (const SSL_CIPHER* cipher = SSL_get_current_cipher(ssl)) {
    handshake.cipher = SSL_CIPHER_get_name(cipher);
  }
  if (auto signature = peerSignature(ssl)) handshake.signature = SignatureName(*signature);
  if (int group = static_cast<int>(SSL_get_negotiated_group(ssl)); group != 0) {
    if (const char* name = SSL_group_to_name(ssl, group)) handshake.group = name;
  }
  return handshake;
}

// TLS over TCP, port 443 unless the address names one; the session of the
// last connection is offered again on the next.
class TlsLink final : public detail::Link {
 public:
  TlsLink(CertificateCheck checkCertificate, HandshakeLog onHandshake)
      : onHandshake_(std::move(onHandshake)) {
    gate_.check = std::move(checkCertificate);
  }

  stream::ByteStream* connection() override { return tls_.get(); }

  Outcome unusable() override {
    auto [context, err] = AdapterContext();
    return err ? detail::failure(err.Message()) : Outcome{};
  }

  asio::awaitable<Outcome> open(stream::TimedSocket tcp,
                                detail::Clock::time_point deadline) override {
    auto [context, err] = AdapterContext();
    if (err) co_return detail::failure(err.Message());
    // One record per request already; this is for the handshake's flights,
    // which must not wait for the unit's delayed acknowledgement either.
    error_code ignored;
    tcp.socket().set_option(asio::ip::tcp::no_delay(true), ignored);
    auto tls = std::make_unique<stream::TlsStream>(std::move(tcp), *context);

    SSL* ssl = tls->Native();
    if (session_) SSL_set_session(ssl, session_.get());
    gate_.refused = Error();
    gate_.shown = false;
    AttachGate(ssl, &gate_);
    if (onHandshake_) {
      seen_ = {};
      SSL_set_msg_callback(ssl, noteMessage);
      SSL_set_msg_callback_arg(ssl, &seen_);
    }
    tls->Lowest().expires_at(deadline);
    error_code ec = co_await tls->Handshake(stream::TlsStream::Side::kClient);
    if (onHandshake_) {
      SSL_set_msg_callback(ssl, nullptr);
      if (ec || SSL_session_reused(ssl) != 1) onHandshake_(handshakeOf(ssl, seen_));
    }
    if (gate_.refused) co_return detail::failure(gate_.refused.Message());
    if (ec) co_return handshakeFailed(ec);
    // A resumed session shows no certificate: the one it was made with is
    // checked, still before the first byte of a request, and so before the
    // UUID or a key.
    if (!gate_.shown && gate_.check) {
      if (Error refused = gate_.check(fingerprintOf(ssl))) {
        co_return detail::failure(refused.Message());
      }
    }
    tls_ = std::move(tls);
    co_return Outcome{};
  }

  // A renegotiation that showed a certificate the gate refused.
  std::string fault() const override {
    return gate_.refused ? gate_.refused.Message() : std::string();
  }

  void close() override {
    // Kept for the next connection; TLS 1.3 gives it only after the
    // handshake, so it is taken here rather than there.
    SSL* ssl = tls_->Native();
    SSL_SESSION* last = SSL_get1_session(ssl);
    if (last != nullptr && SSL_SESSION_is_resumable(last) == 1) {
      session_.reset(last);
      // No close_notify: the adapters close without one, and waiting for
      // theirs would hold the unit's turn. Marked as shut down all the same,
      // or OpenSSL takes the session for a broken one and never offers it
      // again. A fatal alert has made it unresumable already.
      SSL_set_shutdown(ssl, SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN);
    } else if (last != nullptr) {
      SSL_SESSION_free(last);
    }
    tls_->Lowest().close();
    tls_.reset();
  }

  bool truncated(const error_code& ec) const override { return stream::TlsStream::Truncated(ec); }

 private:
  // Asked of every handshake's certificate (see AttachGate); it stays where
  // the connection's SSL finds it.
  CertificateGate gate_;
  HandshakeLog onHandshake_;
  // What the handshake under way has sent and received, for onHandshake_.
  HandshakeMessages seen_;
  Session session_;
  std::unique_ptr<stream::TlsStream> tls_;
};

}  // namespace

std::string Handshake::String() const {
  std::vector<std::string> versions;
  for (std::uint16_t code : offered.versions) versions.push_back(VersionName(code));
  std::vector<std::string> signatures;
  for (std::uint16_t code : offered.signatures) signatures.push_back(SignatureName(code));
  std::string text = fmt::format("offered {} with signatures {}", fmt::join(versions, ", "),
                                 fmt::join(signatures, ", "));
  if (version.empty()) return text + "; the handshake ended before the unit chose";
  std::vector<std::string> chosen = {version, cipher};
  if (!signature.empty()) chosen.push_back("signature " + signature);
  if (!group.empty()) chosen.push_back("group " + group);
  return fmt::format("{}; the unit chose {}", text, fmt::join(chosen, ", "));
}

struct TlsConnection::Impl : detail::Exchange {
  Impl(std::string address, Limits limits, Retries retries, TlsOptions options)
      : Exchange(std::make_unique<TlsLink>(std::move(options.checkCertificate),
                                           std::move(options.onHandshake)),
                 "https", 443, std::move(address), limits, std::move(retries),
                 std::move(options.headers)) {}
};

TlsConnection::TlsConnection(std::string address, Limits limits, Retries retries,
                             TlsOptions options)
    : impl_(std::make_unique<Impl>(std::move(address), limits, std::move(retries),
                                   std::move(options))) {}

TlsConnection::~TlsConnection() { Close(); }

// The exchange's own coroutines, with no frame of these calls around them.
asio::awaitable<Error> TlsConnection::Get(std::string_view target, Response& out) {
  return impl_->Perform({bhttp::verb::get, "Get", target, {}, {}}, out);
}

asio::awaitable<Error> TlsConnection::Post(std::string_view target, std::string_view contentType,
                                           std::string_view body, Response& out) {
  return impl_->Perform({bhttp::verb::post, "Post", target, contentType, body}, out);
}

Error TlsConnection::StatusError(std::string_view method, std::string_view target,
                                 unsigned status) const {
  return impl_->Failed(method, target, detail::statusText(status));
}

void TlsConnection::Close() { impl_->Close(); }

}  // namespace daikin::http
