#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/support/process.hpp"

namespace e2e {

// brisko-sim units on the test network of scripts/testnet, which exists only
// inside namespaces of its own, each answering discovery; brisko runs in the
// network's client. Needs root; the network goes down again whatever the
// test did.
class SimNetworkTest : public ::testing::Test {
 protected:
  static bool CanBuildNetworks() { return geteuid() == 0; }

  // Brings the network up on subnet ("10.214.0"), its namespaces named after
  // tag, with one unit for each list of brisko-sim options, after them
  // `bare` members where nothing runs until the test starts something there,
  // and behind the router one far subnet for each list in far, of a unit for
  // each list of options in it.
  void StartUnits(const std::string& tag, const std::string& subnet,
                  const std::vector<std::vector<std::string>>& units,
                  const std::vector<std::vector<std::vector<std::string>>>& far = {},
                  int bare = 0) {
    prefix_ = tag + std::to_string(getpid());
    subnet_ = subnet;
    std::vector<std::string> up = {"up", std::to_string(units.size() + static_cast<size_t>(bare))};
    for (const auto& farUnits : far) up.push_back(std::to_string(farUnits.size()));
    auto made = testnet(up);
    ASSERT_EQ(made.exit_code, 0) << made.err;
    up_ = true;
    for (size_t k = 1; k <= units.size(); ++k) {
      sims_.push_back(SimIn(static_cast<int>(k), units[k - 1]));
    }
    for (size_t k = 1; k <= far.size(); ++k) {
      for (size_t j = 1; j <= far[k - 1].size(); ++j) {
        start(far[k - 1][j - 1], "far" + std::to_string(k) + "-unit" + std::to_string(j));
      }
    }
  }

  // A simulator with options started in unit k's namespace, answering
  // discovery.
  std::unique_ptr<Sim> SimIn(int k, std::vector<std::string> options) {
    return simIn("unit" + std::to_string(k), std::move(options));
  }

  // The file of unit k's network namespace, for support::RunInNamespace.
  std::string Namespace(int k) const { return Namespace("unit" + std::to_string(k)); }

  void TearDown() override {
    sims_.clear();
    if (up_) {
      EXPECT_EQ(testnet({"down"}).exit_code, 0);
    }
  }

  // environment: NAME=VALUE settings for brisko's run.
  support::ProcessResult InClient(std::vector<std::string> args,
                                  const std::vector<std::string>& environment = {}) {
    support::ProcessOptions options;
    options.argv = member("client");
    if (!environment.empty()) options.argv.push_back("/usr/bin/env");
    options.argv.insert(options.argv.end(), environment.begin(), environment.end());
    options.argv.push_back(support::BriskoPath());
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.cwd = dir_.path().string();
    return support::Run(options);
  }

  // A folder of the test's own, where brisko runs.
  const TempDir& dir() const { return dir_; }

  // The words that run a program in the network's client.
  std::vector<std::string> InClientArgv() const { return member("client"); }

  // Unit k's address, k from 1.
  std::string Unit(int k) const { return subnet_ + "." + std::to_string(10 + k); }

  // The address of unit j of far subnet k, both from 1.
  static std::string FarUnit(int k, int j) {
    return "172.20." + std::to_string(k) + "." + std::to_string(1 + j);
  }

  // The file of a member's network namespace.
  std::string Namespace(const std::string& member) const {
    return "/run/netns/" + prefix_ + "-" + member;
  }

  std::vector<std::unique_ptr<Sim>> sims_;

 private:
  void start(std::vector<std::string> options, const std::string& name) {
    sims_.push_back(simIn(name, std::move(options)));
  }

  std::unique_ptr<Sim> simIn(const std::string& name, std::vector<std::string> options) {
    options.push_back("--udp");
    // Broadcasts reach only a socket bound to the wildcard address.
    return std::make_unique<Sim>(options, member(name), "0.0.0.0:80");
  }

  std::vector<std::string> member(const std::string& name) const {
    return {kScript, "--prefix", prefix_, "--subnet", subnet_, "exec", name};
  }

  support::ProcessResult testnet(std::vector<std::string> args) const {
    support::ProcessOptions options;
    options.argv = {kScript, "--prefix", prefix_, "--subnet", subnet_};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    return support::Run(options);
  }

  const std::string kScript = BRISKO_TESTNET;
  std::string prefix_;
  std::string subnet_;
  bool up_ = false;
  TempDir dir_;
};

}  // namespace e2e
