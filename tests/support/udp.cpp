#include "tests/support/udp.hpp"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <iterator>
#include <thread>
#include <utility>

namespace support {

sockaddr_in SocketAddress(const std::string& ip, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (inet_pton(AF_INET, ip.c_str(), &a.sin_addr) != 1) ADD_FAILURE() << "not an address: " << ip;
  return a;
}

int BoundUdp(const std::string& ip, std::uint16_t port, bool shared) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = SocketAddress(ip, port);
  int on = 1;
  if (fd >= 0 && shared) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ADD_FAILURE() << "cannot bind " << ip << ":" << port;
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

UdpAnswerer::UdpAnswerer(std::vector<std::string> replies, std::vector<std::string> from)
    : replies_(std::move(replies)) {
  open(from);
}

UdpAnswerer::UdpAnswerer(const PeerLink& lan, std::vector<std::string> replies,
                         std::vector<std::string> from)
    : replies_(std::move(replies)) {
  if (from.empty()) from = lan.Hosts();
  lan.Run([&] { open(from); });
}

UdpAnswerer::~UdpAnswerer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  for (int fd : senders_) close(fd);
  if (listener_ >= 0) close(listener_);
}

std::vector<std::string> UdpAnswerer::Requests() {
  std::lock_guard guard(lock_);
  return requests_;
}

std::vector<std::string> UdpAnswerer::Destinations() {
  std::lock_guard guard(lock_);
  return destinations_;
}

// Broadcasts reach only a socket bound to the wildcard address, a datagram
// to one of the unit addresses the socket bound to it; a unit answers from
// the port it listens on.
void UdpAnswerer::open(const std::vector<std::string>& from) {
  listener_ = BoundUdp("0.0.0.0", 30050, !from.empty());
  if (listener_ < 0) return;
  for (const auto& ip : from) {
    int fd = BoundUdp(ip, 30050, true);
    if (fd >= 0) senders_.push_back(fd);
  }
  int on = 1;
  setsockopt(listener_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
  for (int fd : senders_) setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
  thread_ = std::thread([this] { serve(); });
}

void UdpAnswerer::serve() {
  std::vector<pollfd> sockets{{listener_, POLLIN, 0}};
  for (int fd : senders_) sockets.push_back({fd, POLLIN, 0});
  while (!stop_) {
    if (poll(sockets.data(), sockets.size(), 20) <= 0) continue;
    for (const pollfd& p : sockets) {
      if (p.revents & POLLIN) answer(p.fd);
    }
  }
}

void UdpAnswerer::answer(int fd) {
  char buffer[65536];
  sockaddr_in from{};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
  iovec data{buffer, sizeof buffer};
  msghdr message{};
  message.msg_name = &from;
  message.msg_namelen = sizeof from;
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t n = recvmsg(fd, &message, MSG_DONTWAIT);
  if (n < 0) return;
  char destination[INET_ADDRSTRLEN] = "?";
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
    in_pktinfo info;
    std::memcpy(&info, CMSG_DATA(c), sizeof info);
    inet_ntop(AF_INET, &info.ipi_addr, destination, sizeof destination);
  }
  {
    std::lock_guard guard(lock_);
    requests_.emplace_back(buffer, static_cast<size_t>(n));
    destinations_.emplace_back(destination);
  }
  for (int sender : senders_.empty() ? std::vector<int>{listener_} : senders_) {
    for (const auto& reply : replies_) {
      sendto(sender, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from),
             message.msg_namelen);
    }
  }
}

DatagramFlood::DatagramFlood(const support::PeerLink& lan, const std::string& to) {
  lan.Run([&] {
    for (const auto& ip : lan.Hosts()) sockets_.push_back(support::BoundUdp(ip, 0));
  });
  sockaddr_in target = support::SocketAddress(to, 30000);
  thread_ = std::thread([this, target] {
    static const std::string kPayload(3000, 'x');
    static constexpr std::size_t kSizes[] = {0, 1, 37, 512, 2047, 2048, 2049, 3000};
    for (std::size_t round = 0; !stop_; ++round) {
      for (std::size_t i = 0; i < sockets_.size() && !stop_; ++i) {
        std::size_t size = kSizes[(round + i) % std::size(kSizes)];
        if (sendto(sockets_[i], kPayload.data(), size, 0,
                   reinterpret_cast<const sockaddr*>(&target), sizeof target) >= 0) {
          ++sent_;
        }
      }
      // A short breath per round keeps every sender's datagrams coming
      // without filling the receiver's queue with one round alone.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
}

DatagramFlood::~DatagramFlood() {
  Stop();
  for (int fd : sockets_) close(fd);
}

std::chrono::steady_clock::time_point DatagramFlood::Stop() {
  if (!stop_.exchange(true)) {
    thread_.join();
    stopped_ = std::chrono::steady_clock::now();
  }
  return stopped_;
}

}  // namespace support
