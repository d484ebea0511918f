#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/support/count.hpp"
#include "tests/support/peer_link.hpp"
#include "tests/support/process.hpp"

// What a fault test needs around the built brisko: a timed run, and peers
// in the test's own network namespace or on a link of it.
namespace faults {

struct Run {
  support::ProcessResult result;
  std::chrono::milliseconds took{0};
};

// Runs brisko with args in dir, in the test's own namespace, killed at the
// time limit; launcher goes before the program (such as unshare).
Run RunBrisko(const std::vector<std::string>& args, const e2e::TempDir& dir,
              std::chrono::milliseconds limit = std::chrono::seconds(40),
              const std::vector<std::string>& launcher = {});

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

// A DNS server on 127.0.0.1:53 of the test's namespace that answers every
// question with "no such name", or takes them and never answers.
class NameServer {
 public:
  enum class Answer { kNoSuchName, kNever };
  explicit NameServer(Answer answer);
  ~NameServer();
  NameServer(const NameServer&) = delete;
  NameServer& operator=(const NameServer&) = delete;

  std::size_t Questions() const { return questions_; }

 private:
  Answer answer_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> questions_{0};
  std::thread thread_;
};

using support::Count;

}  // namespace faults
