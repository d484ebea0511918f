#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A TLS server for the tests that the simulator would not be: one that
// does a single hostile thing to every request, and logs the head of each
// request it reads. Its certificate is made at start, self-signed, as the
// adapters' are.
namespace support {

class TlsPeer {
 public:
  enum class Act {
    // Answers 403 Forbidden, as an adapter to a UUID it does not know: an
    // impostor that wants the key.
    kForbidden,
    // Closes the connection (without close_notify) before a byte of the
    // reply.
    kCloseBeforeReply,
    // Renegotiates the session with another certificate of its own before
    // the reply, then answers 403.
    kRenegotiate,
  };

  // Listens on ip:port (port 0: any) in the calling thread's network
  // namespace, and serves from a thread of its own until the object goes,
  // for at most a minute. Throws when it cannot listen.
  explicit TlsPeer(Act act, const std::string& ip = "127.0.0.1", std::uint16_t port = 0);
  ~TlsPeer();
  TlsPeer(const TlsPeer&) = delete;
  TlsPeer& operator=(const TlsPeer&) = delete;

  // "IP:PORT".
  std::string Address() const;
  // The SHA-256 fingerprints of its first certificate and, for
  // kRenegotiate, of the second, as brisko writes them.
  const std::string& Fingerprint() const { return fingerprints_[0]; }
  const std::string& SecondFingerprint() const { return fingerprints_[1]; }

  // Request lines and headers, one string a request, in order of arrival.
  std::vector<std::string> Requests();
  // TLS handshakes that the peer completed.
  int Handshakes() const { return handshakes_; }

 private:
  struct Tls;
  void serve();
  void answer(int connection);

  Act act_;
  std::string ip_;
  std::uint16_t port_ = 0;
  int listener_ = -1;
  std::unique_ptr<Tls> tls_;
  std::string fingerprints_[2];
  std::atomic<bool> stop_{false};
  std::atomic<int> handshakes_{0};
  std::mutex lock_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace support
