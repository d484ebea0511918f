#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace support {

// A datagram's forged source, and its destination: the requester, or the
// limited broadcast address (the only one the kernel takes a source of
// 0.0.0.0 for).
struct Forgery {
  std::string source;
  bool toEveryone = false;
};

// Answers every discovery request seen on eth0 of a network namespace with
// one forged datagram per forgery, from port 30050 to the requester's port.
// The datagrams go out as whole Ethernet frames through an AF_PACKET
// socket, so that their source address is whatever the frame says, as any
// host of a LAN can make them. Runs until the object goes.
class ForgedAnswers {
 public:
  ForgedAnswers(const std::string& ns, std::vector<Forgery> forgeries);
  ~ForgedAnswers();
  ForgedAnswers(const ForgedAnswers&) = delete;
  ForgedAnswers& operator=(const ForgedAnswers&) = delete;

  // Frames sent so far.
  std::size_t Sent() const { return sent_; }

 private:
  void serve();

  std::vector<Forgery> forgeries_;
  int fd_ = -1;
  int ifindex_ = 0;
  unsigned char mac_[6] = {};
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> sent_{0};
  std::thread thread_;
};

}  // namespace support
