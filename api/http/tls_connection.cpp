// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include "api/http/tls_connection.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/stream_base.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <array>
#include <cstdint>
#include <optional>

#include "api/http/adapter_tls.hpp"
#include "api/http/exchange.hpp"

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

std::string hexOf(const unsigned char* bytes, unsigned size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned i = 0; i < size; ++i) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 0xf];
  }
  return hex;
}

// Empty when the peer showed no certificate.
std::string fingerprintOf(SSL* ssl) {
  X509* certificate = SSL_get1_peer_certificate(ssl);
  if (certificate == nullptr) return {};
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
  unsigned size = 0;
  int made = X509_digest(certificate, EVP_sha256(), digest.data(), &size);
  X509_free(certificate);
  return made == 1 ? hexOf(digest.data(), size) : std::string();
}

// OpenSSL's reason alone ("wrong signature type"), without the library's
// name that Asio adds.
std::string reasonOf(const error_code& ec) {
  if (ec.category() == asio::error::get_ssl_category()) {
    if (const char* reason = ERR_reason_error_string(static_cast<unsigned long>(ec.value()))) {
      return reason;
    }
  }
  return text::LowerCase(ec.message());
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
struct TlsLink {
  using Stream = beast::ssl_stream<beast::tcp_stream>;
  static constexpr std::string_view kScheme = "https";
  static constexpr std::uint16_t kDefaultPort = 443;

  std::optional<Stream> stream;
  CertificateCheck checkCertificate;
  Session session;

  asio::awaitable<Outcome> open(const UnitAddress& address, detail::Clock::time_point deadline) {
    auto [context, err] = AdapterContext();
    if (err) co_return detail::failure(err.Message());
    stream.emplace(co_await asio::this_coro::executor, *context);
    Outcome connected =
        co_await detail::connectTcp(beast::get_lowest_layer(*stream), address, deadline);
    if (connected.failed()) co_return connected;
    // TLS sends a request's head and body as two records: the second must
    // not wait for the unit's delayed acknowledgement of the first.
    error_code ignored;
    beast::get_lowest_layer(*stream).socket().set_option(asio::ip::tcp::no_delay(true), ignored);

    SSL* ssl = stream->native_handle();
    if (session) SSL_set_session(ssl, session.get());
    beast::get_lowest_layer(*stream).expires_at(deadline);
    auto [ec] = co_await stream->async_handshake(ssl::stream_base::client,
                                                 asio::as_tuple(asio::use_awaitable));
    if (ec) co_return handshakeFailed(ec);
    // Before the first byte of a request, and so before the UUID or a key.
    if (checkCertificate) {
      if (Error refused = checkCertificate(fingerprintOf(ssl))) {
        co_return detail::failure(refused.Message());
      }
    }
    co_return Outcome{};
  }

  void close() {
    // Kept for the next connection; TLS 1.3 gives it only after the
    // handshake, so it is taken here rather than there.
    SSL* ssl = stream->native_handle();
    SSL_SESSION* last = SSL_get1_session(ssl);
    if (last != nullptr && SSL_SESSION_is_resumable(last) == 1) {
      session.reset(last);
      // No close_notify: the adapters close without one, and waiting for
      // theirs would hold the unit's turn. Marked as shut down all the same,
      // or OpenSSL takes the session for a broken one and never offers it
      // again. A fatal alert has made it unresumable already.
      SSL_set_shutdown(ssl, SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN);
    } else if (last != nullptr) {
      SSL_SESSION_free(last);
    }
    error_code ignored;
    beast::get_lowest_layer(*stream).socket().close(ignored);
    stream.reset();
  }

  static bool truncated(const error_code& ec) { return ec == ssl::error::stream_truncated; }
};

}  // namespace

struct TlsConnection::Impl : detail::Exchange<TlsLink> {
  Impl(std::string address, Limits limits, Retries retries, TlsOptions options)
      : Exchange(std::move(address), limits, std::move(retries), std::move(options.headers)) {
    link().checkCertificate = std::move(options.checkCertificate);
  }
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
