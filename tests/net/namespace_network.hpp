#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.hpp"

// Helpers for tests that run inside a network namespace of their own.
namespace daikin::testing {

// Runs a shell command (ip, as a rule) and fails the test when it fails.
inline void Shell(const std::string& command) {
  support::ProcessOptions options;
  options.argv = {"/bin/sh", "-c", command};
  auto r = support::Run(options);
  ASSERT_EQ(r.exit_code, 0) << command << "\n" << r.out << r.err;
}

// A veth pair with both ends up, so that the kernel reports the first end
// running, as every connected interface is; removed again with the object.
// Only the first end gets the addresses ("10.213.9.1/24", or
// "2001:db8::1/64"); neither gets an IPv6 link-local address of its own, so
// that every address is one the test chose.
class TestLink {
 public:
  TestLink(const std::string& name, const std::string& peer,
           const std::vector<std::string>& addresses)
      : name_(name) {
    Shell("ip link add " + name + " type veth peer name " + peer);
    for (const auto& end : {name, peer}) Shell("ip link set " + end + " addrgenmode none");
    for (const auto& a : addresses) {
      bool v6 = a.find(':') != std::string::npos;
      Shell("ip " + std::string(v6 ? "-6 " : "") + "addr add " + a + " dev " + name +
            (v6 ? " nodad" : ""));
    }
    Shell("ip link set " + name + " up && ip link set " + peer + " up");
  }
  ~TestLink() { Shell("ip link del " + name_ + " 2>/dev/null || true"); }
  TestLink(const TestLink&) = delete;
  TestLink& operator=(const TestLink&) = delete;

 private:
  std::string name_;
};

inline sockaddr_in SocketAddress(const std::string& ip, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
  return a;
}

// A UDP socket bound to ip:port, or -1 with a test failure.
inline int BoundSocket(const std::string& ip, std::uint16_t port) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = SocketAddress(ip, port);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ADD_FAILURE() << "cannot bind " << ip << ":" << port;
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

// Stands in for the units: answers every datagram that reaches its port with
// each of the replies, in order, sent back to the sender's address and port.
class UdpAnswerer {
 public:
  explicit UdpAnswerer(std::vector<std::string> replies, std::uint16_t port = 30050)
      : replies_(std::move(replies)), fd_(BoundSocket("0.0.0.0", port)) {
    if (fd_ >= 0) thread_ = std::thread([this] { Serve(); });
  }
  ~UdpAnswerer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  UdpAnswerer(const UdpAnswerer&) = delete;
  UdpAnswerer& operator=(const UdpAnswerer&) = delete;

  std::vector<std::string> Requests() {
    std::lock_guard guard(lock_);
    return requests_;
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buffer[65536];
      sockaddr_in from{};
      socklen_t size = sizeof from;
      ssize_t n =
          recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
      if (n < 0) continue;
      {
        std::lock_guard guard(lock_);
        requests_.emplace_back(buffer, static_cast<size_t>(n));
      }
      for (const auto& reply : replies_) {
        sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
      }
    }
  }

  std::vector<std::string> replies_;
  int fd_;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace daikin::testing
