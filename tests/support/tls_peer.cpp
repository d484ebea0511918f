#include "tests/support/tls_peer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <stdexcept>

#include "pkg/tls/context_settings.hpp"

namespace support {
namespace {

using Clock = std::chrono::steady_clock;

// The most the peer serves, whatever the test does.
constexpr auto kLifetime = std::chrono::minutes(1);
constexpr int kIoTimeoutSeconds = 5;
constexpr size_t kMaxHead = 16 * 1024;

struct Identity {
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  ~Identity() {
    EVP_PKEY_free(key);
    X509_free(certificate);
  }
};

void makeIdentity(Identity& identity, const char* name) {
  identity.key = EVP_RSA_gen(1024);
  identity.certificate = X509_new();
  X509* c = identity.certificate;
  if (identity.key == nullptr || c == nullptr) throw std::runtime_error("tls peer: no key");
  ASN1_INTEGER_set(X509_get_serialNumber(c), 1);
  X509_gmtime_adj(X509_getm_notBefore(c), 0);
  X509_gmtime_adj(X509_getm_notAfter(c), 3600);
  X509_set_pubkey(c, identity.key);
  X509_NAME* subject = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
  X509_set_issuer_name(c, subject);
  if (X509_sign(c, identity.key, EVP_sha256()) == 0) {
    throw std::runtime_error("tls peer: cannot sign");
  }
}

std::string fingerprintOf(X509* certificate) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
  unsigned size = 0;
  X509_digest(certificate, EVP_sha256(), digest.data(), &size);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned i = 0; i < size; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xf];
  }
  return hex;
}

// The request's line and headers, up to the empty line.
std::string readHead(SSL* ssl) {
  std::string head;
  std::array<char, 1024> buffer;
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxHead) {
    int got = SSL_read(ssl, buffer.data(), static_cast<int>(buffer.size()));
    if (got <= 0) return {};
    head.append(buffer.data(), static_cast<size_t>(got));
  }
  return head.substr(0, head.find("\r\n\r\n"));
}

// Sends HelloRequest and serves the client's new handshake, which meets the
// other certificate; false when the client gave it up.
bool renegotiate(SSL* ssl, const Identity& other) {
  // A full handshake, not the session resumed, so that the certificate is
  // shown anew.
  SSL_set_options(ssl, SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION);
  if (SSL_use_certificate(ssl, other.certificate) != 1 || SSL_use_PrivateKey(ssl, other.key) != 1 ||
      SSL_renegotiate(ssl) != 1 || SSL_do_handshake(ssl) != 1) {
    return false;
  }
  // The handshake's records come in through reads; without auto-retry a
  // read returns once they are handled, instead of waiting for data.
  SSL_clear_mode(ssl, SSL_MODE_AUTO_RETRY);
  for (int tries = 0; tries < 16 && SSL_renegotiate_pending(ssl) == 1; ++tries) {
    char byte;
    int got = SSL_peek(ssl, &byte, 1);
    if (got <= 0 && SSL_get_error(ssl, got) != SSL_ERROR_WANT_READ) return false;
  }
  return SSL_renegotiate_pending(ssl) == 0;
}

}  // namespace

struct TlsPeer::Tls {
  SSL_CTX* context = nullptr;
  Identity first;
  Identity second;
  ~Tls() { SSL_CTX_free(context); }
};

TlsPeer::TlsPeer(Act act, const std::string& ip, std::uint16_t port)
    : act_(act), ip_(ip), tls_(std::make_unique<Tls>()) {
  makeIdentity(tls_->first, "impostor");
  makeIdentity(tls_->second, "impostor-2");
  fingerprints_[0] = fingerprintOf(tls_->first.certificate);
  fingerprints_[1] = fingerprintOf(tls_->second.certificate);
  tls_->context = SSL_CTX_new(TLS_server_method());
  // TLS 1.2, which can renegotiate, and whatever brisko offers, all set
  // here: the tests run under a strict system policy too.
  const tls::ContextSettings settings = {
      .minVersion = TLS1_2_VERSION,
      .maxVersion = TLS1_2_VERSION,
      .cipherList = "DEFAULT:@SECLEVEL=0",
      .signatureAlgorithms = "RSA+SHA256:RSA+SHA1",
      .groups = "X25519:P-256",
      .securityLevel = 0,
  };
  if (tls_->context == nullptr || tls::Apply(tls_->context, settings) ||
      SSL_CTX_use_certificate(tls_->context, tls_->first.certificate) != 1 ||
      SSL_CTX_use_PrivateKey(tls_->context, tls_->first.key) != 1) {
    throw std::runtime_error("tls peer: no context");
  }
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  inet_pton(AF_INET, ip.c_str(), &addr.sin_addr);
  int on = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  socklen_t size = sizeof addr;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), size) != 0 ||
      listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
    close(listener_);
    throw std::runtime_error("tls peer: cannot listen on " + ip);
  }
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

TlsPeer::~TlsPeer() {
  stop_ = true;
  thread_.join();
  close(listener_);
}

std::string TlsPeer::Address() const { return ip_ + ":" + std::to_string(port_); }

std::vector<std::string> TlsPeer::Requests() {
  std::lock_guard<std::mutex> hold(lock_);
  return requests_;
}

void TlsPeer::serve() {
  const auto end = Clock::now() + kLifetime;
  while (!stop_ && Clock::now() < end) {
    pollfd ready{listener_, POLLIN, 0};
    if (poll(&ready, 1, 50) <= 0) continue;
    int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    timeval limit{kIoTimeoutSeconds, 0};
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    answer(connection);
    close(connection);
  }
}

void TlsPeer::answer(int connection) {
  SSL* ssl = SSL_new(tls_->context);
  SSL_set_fd(ssl, connection);
  if (SSL_accept(ssl) == 1) {
    ++handshakes_;
    std::string head = readHead(ssl);
    if (!head.empty()) {
      std::lock_guard<std::mutex> hold(lock_);
      requests_.push_back(head);
    }
    bool answering = !head.empty() && act_ != Act::kCloseBeforeReply;
    if (answering && act_ == Act::kRenegotiate) {
      answering = renegotiate(ssl, tls_->second);
      if (answering) ++handshakes_;
    }
    if (answering) {
      static const std::string kForbidden =
          "HTTP/1.0 403 Forbidden\r\nContent-Length: 6\r\n\r\nret=NG";
      SSL_write(ssl, kForbidden.data(), static_cast<int>(kForbidden.size()));
      SSL_shutdown(ssl);
    }
  }
  ERR_clear_error();
  SSL_free(ssl);
}

}  // namespace support
