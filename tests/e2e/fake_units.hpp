#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/support/fake_peer.hpp"
#include "tests/support/process.hpp"
#include "tests/support/udp.hpp"

// Several units on a test network of scripts/testnet, each a support::FakePeer
// on port 80 of an address of its own, all answering discovery, with brisko run
// in the network's client. Every unit's requests and answers go into one log,
// in the order they happened across all units. Needs root.
namespace e2e {

struct UnitEvent {
  int unit;     // 1 to count
  bool answer;  // false: the request arrived; true: its answer goes out
  std::string target;
};

class FakeUnits {
 public:
  // What unit (1 to count) answers to a request for target; may block to make
  // the unit slow or to hold it until other units have been asked.
  using Respond = std::function<support::Step(int unit, const std::string& target)>;

  // The last `silent` units do not answer the discovery broadcast.
  FakeUnits(int count, Respond respond, int silent = 0);
  ~FakeUnits();
  FakeUnits(const FakeUnits&) = delete;
  FakeUnits& operator=(const FakeUnits&) = delete;

  // Runs brisko with args in the client namespace.
  support::ProcessResult Brisko(const std::vector<std::string>& args);
  // Starts a program there (such as /usr/bin/env, then brisko), left running.
  std::unique_ptr<support::Background> Start(const std::vector<std::string>& argv);

  // From now on only these units (1 to count) answer discovery.
  void AnswerDiscovery(const std::vector<int>& units);

  // Sends a discovery answer from the unit to the client, unasked, as a unit
  // that answers late does.
  void Announce(int unit);

  // The dotted address of a unit, as brisko prints it.
  std::string Address(int unit) const;
  const support::FakePeer& Peer(int unit) const { return *peers_.at(size_t(unit - 1)); }
  std::vector<UnitEvent> Events() const;

  // A unit's usual answer to a read, and a write it takes.
  static support::Step Answer(const std::string& target);

 private:
  void start(int count, Respond respond, int silent);
  void stop();
  void record(int unit, bool answer, const std::string& target);
  std::vector<std::string> testnet(const std::vector<std::string>& args) const;

  std::string prefix_;
  bool up_ = false;
  TempDir dir_;
  mutable std::mutex mu_;
  std::vector<UnitEvent> events_;
  std::vector<std::unique_ptr<support::FakePeer>> peers_;
  std::unique_ptr<support::UdpAnswerer> discovery_;
};

}  // namespace e2e
