#include "tests/support/raw_peer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

namespace support {

RawPeer::RawPeer(std::string answer) : answer_(std::move(answer)) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), size) != 0 || listen(fd_, 8) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
    if (fd_ >= 0) close(fd_);
    throw std::runtime_error("raw peer: cannot listen");
  }
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

RawPeer::~RawPeer() {
  stop_ = true;
  thread_.join();
  close(fd_);
}

void RawPeer::serve() {
  // Bounded: the test's runs end well within this.
  for (int round = 0; round < 600 && !stop_; ++round) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    int conn = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) continue;
    ++connections_;
    char hello[512];
    pollfd c{conn, POLLIN, 0};
    if (poll(&c, 1, 2000) > 0 && read(conn, hello, sizeof hello) > 0 && !answer_.empty()) {
      (void)!write(conn, answer_.data(), answer_.size());
    }
    close(conn);
  }
}

}  // namespace support
