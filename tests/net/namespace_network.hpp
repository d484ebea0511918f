#pragma once

#include <string>
#include <vector>

#include "tests/support/process.hpp"

// Helpers for tests that run inside a network namespace of their own.
namespace daikin::testing {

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
    support::Shell("ip link add " + name + " type veth peer name " + peer);
    for (const auto& end : {name, peer}) support::Shell("ip link set " + end + " addrgenmode none");
    for (const auto& a : addresses) {
      bool v6 = a.find(':') != std::string::npos;
      support::Shell("ip " + std::string(v6 ? "-6 " : "") + "addr add " + a + " dev " + name +
                     (v6 ? " nodad" : ""));
    }
    support::Shell("ip link set " + name + " up && ip link set " + peer + " up");
  }
  ~TestLink() { support::Shell("ip link del " + name_ + " 2>/dev/null || true"); }
  TestLink(const TestLink&) = delete;
  TestLink& operator=(const TestLink&) = delete;

 private:
  std::string name_;
};

}  // namespace daikin::testing
