#include "api/discovery/discovery_socket.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "api/discovery/broadcast_addresses.hpp"
#include "api/discovery/net.hpp"
#include "api/discovery/polling_worker.hpp"

namespace daikin::detail {
namespace {

std::string systemMessage(int err) { return std::system_category().message(err); }

// Rounded up to whole microseconds, and never zero: a zero SO_RCVTIMEO
// would mean waiting for ever.
timeval timevalOf(std::chrono::nanoseconds timeout) {
  auto us = std::chrono::ceil<std::chrono::microseconds>(timeout).count();
  if (us < 1) us = 1;
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(us / 1'000'000);
  tv.tv_usec = static_cast<suseconds_t>(us % 1'000'000);
  return tv;
}

// Room to queue an answer of every unit the table may hold: they all answer
// one broadcast at once, and the default buffer holds about 160 short ones.
// The kernel clamps the figure to net.core.rmem_max and doubles it, which
// still leaves room for about 330 on a stock kernel.
constexpr int kReceiveBuffer = static_cast<int>(kMaxUnits * kAnswerSize * 2);

}  // namespace

DiscoverySocket::~DiscoverySocket() {
  if (fd_ >= 0) close(fd_);
}

Error DiscoverySocket::Open(std::uint16_t port) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Error::New("socket: " + systemMessage(errno));
  // Requests go to broadcast addresses, which the kernel refuses otherwise.
  int on = 1;
  if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
    int err = errno;
    close(fd);
    return Error::New("setsockopt SO_BROADCAST: " + systemMessage(err));
  }
  // Best effort: a smaller buffer only loses answers beyond what it holds.
  int buffer = kReceiveBuffer;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    int err = errno;
    close(fd);
    return Error::New(fmt::format("bind 0.0.0.0:{}: {}", port, systemMessage(err)));
  }
  fd_ = fd;
  return {};
}

Error DiscoverySocket::SendTo(const Ipv4Address& to, std::uint16_t port, std::string_view payload) {
  sockaddr_in destination{};
  destination.sin_family = AF_INET;
  destination.sin_port = htons(port);
  std::memcpy(&destination.sin_addr, to.data(), to.size());
  ssize_t n = sendto(fd_, payload.data(), payload.size(), MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
  if (n < 0) {
    return Error::New(fmt::format("sendto {}:{}: {}", dottedText(to), port, systemMessage(errno)));
  }
  return {};
}

DiscoverySocket::Received DiscoverySocket::Receive(std::span<char> buffer,
                                                   std::chrono::nanoseconds timeout) {
  Received r;
  // The option belongs to the socket, but the kernel takes its value when a
  // read starts, so each reader waits for its own interval.
  timeval tv = timevalOf(timeout);
  if (setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) {
    r.err = Error::New("setsockopt SO_RCVTIMEO: " + systemMessage(errno));
    return r;
  }
  sockaddr_in from{};
  socklen_t fromSize = sizeof from;
  ssize_t n;
  do {
    n = recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from),
                 &fromSize);
  } while (n < 0 && errno == EINTR);  // stopped and continued: read on
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      r.outcome = Received::kDeadline;
    } else {
      r.err = Error::New("recvfrom: " + systemMessage(errno));
    }
    return r;
  }
  r.outcome = Received::kDatagram;
  r.size = static_cast<std::size_t>(n);
  std::memcpy(r.sender.data(), &from.sin_addr, r.sender.size());
  r.senderPort = ntohs(from.sin_port);
  return r;
}

}  // namespace daikin::detail
