/*
 * Binds a loopback TCP socket, never listens on it and holds it for the object's lifetime, so the
 * port stays taken while connections to it are refused.
 */
#include "tests/support/closed_port.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace support {

ClosedPort::ClosedPort(std::uint16_t port) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  int on = 1;
  // A given port may still have connections in TIME_WAIT, which would make bind fail without this
  // option.
  if (port != 0) setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  local.sin_port = htons(port);
  socklen_t size = sizeof local;
  if (bind(fd_, reinterpret_cast<sockaddr*>(&local), size) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &size) != 0) {
    // Taken before close, which may change errno.
    std::string cause = std::strerror(errno);
    close(fd_);
    throw std::runtime_error("bind: " + cause);
  }
  port_ = ntohs(local.sin_port);
}

ClosedPort::~ClosedPort() { close(fd_); }

std::string ClosedPort::Address() const { return "127.0.0.1:" + std::to_string(port_); }

}  // namespace support
