#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace support {

// A TCP peer on loopback that does one thing to every connection for as
// long as the test runs (half a minute at most): close it after the first bytes
// it reads, or answer them with `answer` and then close. For clients that
// speak something other than HTTP to it, such as a TLS handshake.
class RawPeer {
 public:
  explicit RawPeer(std::string answer);
  ~RawPeer();
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  int Connections() const { return connections_; }

 private:
  void serve();

  std::string answer_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_ = false;
  std::atomic<int> connections_ = 0;
  std::thread thread_;
};

}  // namespace support
