// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include "api/http/tls_connection.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <boost/asio/ssl/error.hpp>
#include <boost/asio/this_coro.hpp>

#include <array>
#include <optional>

#include "api/http/adapter_tls.hpp"
#include "api/http/exchange.hpp"
#include "pkg/error/system_reason.hpp"
#include "pkg/stream/tls_stream.hpp"
#include "pkg/text/case.hpp"
#include "pkg/text/hex.hpp"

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
  if (certificate == nullptr) return {};
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
  unsigned size = 0;
  int made = X509_digest(certificate, EVP_sha256(), digest.data(), &size);
  X509_free(certificate);
  if (made != 1) return {};
  return text::HexBytes({reinterpret_cast<const char*>(digest.data()), size});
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

// TLS over TCP, port 443 unless the address names one; the session of the
// last connection is offered again on the next.
class TlsLink final : public detail::Link {
 public:
  explicit TlsLink(CertificateCheck checkCertificate)
      : checkCertificate_(std::move(checkCertificate)) {}

  stream::ByteStream* connection() override { return tls_.get(); }

  asio::awaitable<Outcome> open(const UnitAddress& address,
                                detail::Clock::time_point deadline) override {
    auto [context, err] = AdapterContext();
    if (err) co_return detail::failure(err.Message());
    beast::tcp_stream tcp(co_await asio::this_coro::executor);
    Outcome connected = co_await detail::connectTcp(tcp, address, deadline);
    if (connected.failed()) co_return connected;
    // One record per request already; this is for the handshake's flights,
    // which must not wait for the unit's delayed acknowledgement either.
    error_code ignored;
    tcp.socket().set_option(asio::ip::tcp::no_delay(true), ignored);
    auto tls = std::make_unique<stream::TlsStream>(std::move(tcp), *context);

    SSL* ssl = tls->Native();
    if (session_) SSL_set_session(ssl, session_.get());
    tls->Lowest().expires_at(deadline);
    if (error_code ec = co_await tls->Handshake(stream::TlsStream::Side::kClient)) {
      co_return handshakeFailed(ec);
    }
    // Before the first byte of a request, and so before the UUID or a key.
    if (checkCertificate_) {
      if (Error refused = checkCertificate_(fingerprintOf(ssl))) {
        co_return detail::failure(refused.Message());
      }
    }
    tls_ = std::move(tls);
    co_return Outcome{};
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
    error_code ignored;
    tls_->Lowest().socket().close(ignored);
    tls_.reset();
  }

  bool truncated(const error_code& ec) const override { return stream::TlsStream::Truncated(ec); }

 private:
  CertificateCheck checkCertificate_;
  Session session_;
  std::unique_ptr<stream::TlsStream> tls_;
};

}  // namespace

struct TlsConnection::Impl : detail::Exchange {
  Impl(std::string address, Limits limits, Retries retries, TlsOptions options)
      : Exchange(std::make_unique<TlsLink>(std::move(options.checkCertificate)), "https", 443,
                 std::move(address), limits, std::move(retries), std::move(options.headers)) {}
};

TlsConnection::TlsConnection(std::string address, Limits limits, Retries retries,
                             TlsOptions options)
    : impl_(std::make_unique<Impl>(std::move(address), limits, std::move(retries),
                                   std::move(options))) {}

TlsConnection::~TlsConnection() { Close(); }

asio::awaitable<Error> TlsConnection::Get(std::string_view target, Response& out) {
  co_return co_await impl_->Perform({bhttp::verb::get, "Get", target, {}, {}}, out);
}

asio::awaitable<Error> TlsConnection::Post(std::string_view target, std::string_view contentType,
                                           std::string_view body, Response& out) {
  co_return co_await impl_->Perform({bhttp::verb::post, "Post", target, contentType, body}, out);
}

Error TlsConnection::StatusError(std::string_view method, std::string_view target,
                                 unsigned status) const {
  return impl_->Failed(method, target, detail::statusText(status));
}

void TlsConnection::Close() { impl_->Close(); }

}  // namespace daikin::http
