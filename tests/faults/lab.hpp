#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/support/count.hpp"
#include "tests/support/name_server.hpp"
#include "tests/support/peer_link.hpp"
#include "tests/support/process.hpp"
#include "tests/support/udp.hpp"

// What a fault test needs around the built brisko: a timed run, and (from
// tests/support) peers in the test's own network namespace or on a link of
// it.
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

using support::Count;
using support::DatagramFlood;
using support::NameServer;

}  // namespace faults
