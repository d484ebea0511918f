#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/peer_link.hpp"

// UDP for tests: addresses, bound sockets, units' discovery answers, and a
// flood of datagrams.
namespace support {

sockaddr_in SocketAddress(const std::string& ip, std::uint16_t port);

// A UDP socket bound to ip:port (port 0: any), or -1 with a test failure.
// With shared, other sockets so made may take the same port on other
// addresses, or on the wildcard address.
int BoundUdp(const std::string& ip, std::uint16_t port, bool shared = false);

// Stands in for units on a LAN: answers every datagram that reaches UDP port
// 30050, broadcast or sent to one of its addresses, with each of the
// replies in order, sent back to the sender's address and port from port
// 30050 of each of the unit addresses in turn, or from the listening socket
// itself when none are given. Runs until the object goes.
class UdpAnswerer {
 public:
  // In the calling thread's namespace, answering from each of from, or
  // from the listening socket when from is empty.
  explicit UdpAnswerer(std::vector<std::string> replies, std::vector<std::string> from = {});
  // Among the hosts of lan, answering from each of from (default: every
  // host of lan).
  UdpAnswerer(const PeerLink& lan, std::vector<std::string> replies,
              std::vector<std::string> from = {});
  ~UdpAnswerer();
  UdpAnswerer(const UdpAnswerer&) = delete;
  UdpAnswerer& operator=(const UdpAnswerer&) = delete;

  // The datagrams received so far, in order of arrival.
  std::vector<std::string> Requests();
  // Where each of them was sent: a broadcast address, or one of the host's.
  std::vector<std::string> Destinations();

 private:
  void open(const std::vector<std::string>& from);
  void serve();
  void answer(int fd);

  std::vector<std::string> replies_;
  int listener_ = -1;
  std::vector<int> senders_;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<std::string> requests_;
  std::vector<std::string> destinations_;
  std::thread thread_;
};

// Sends datagrams of many sizes (empty and past 2048 bytes among them) to
// UDP port 30000 of `to` from every host of lan in turn, round after round,
// until Stop().
class DatagramFlood {
 public:
  DatagramFlood(const support::PeerLink& lan, const std::string& to);
  ~DatagramFlood();
  DatagramFlood(const DatagramFlood&) = delete;
  DatagramFlood& operator=(const DatagramFlood&) = delete;

  // Ends the flood and gives the time it stopped.
  std::chrono::steady_clock::time_point Stop();
  std::size_t Sent() const { return sent_; }

 private:
  std::vector<int> sockets_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> sent_{0};
  std::thread thread_;
  std::chrono::steady_clock::time_point stopped_{};
};

}  // namespace support
