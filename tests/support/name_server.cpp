#include "tests/support/name_server.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/udp.hpp"

namespace support {

NameServer::NameServer(Answer answer) : answer_(answer), fd_(support::BoundUdp("127.0.0.1", 53)) {
  thread_ = std::thread([this] {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      unsigned char message[512];
      sockaddr_in from{};
      socklen_t size = sizeof from;
      ssize_t n =
          recvfrom(fd_, message, sizeof message, 0, reinterpret_cast<sockaddr*>(&from), &size);
      if (n < 12) continue;  // shorter than a DNS header
      ++questions_;
      if (answer_ == Answer::kNever) continue;
      // The question sent back as a response (QR), recursion available,
      // RCODE 3: the name does not exist. No answer records.
      message[2] = static_cast<unsigned char>(0x80 | (message[2] & 0x01));
      message[3] = 0x83;
      for (int i = 6; i < 12; ++i) message[i] = 0;
      sendto(fd_, message, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), size);
    }
  });
}

NameServer::~NameServer() {
  stop_ = true;
  thread_.join();
  close(fd_);
}

}  // namespace support
