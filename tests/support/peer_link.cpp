#include "tests/support/peer_link.hpp"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <exception>
#include <thread>

#include "tests/support/process.hpp"

namespace support {

bool RunInNamespace(const std::string& ns, const std::function<void()>& fn) {
  // setns changes only the calling thread, which then ends: the test's
  // other threads stay where they are.
  bool entered = false;
  std::exception_ptr thrown;
  std::thread([&] {
    int fd = open(ns.c_str(), O_RDONLY | O_CLOEXEC);
    entered = fd >= 0 && setns(fd, CLONE_NEWNET) == 0;
    if (fd >= 0) close(fd);
    if (!entered) {
      ADD_FAILURE() << "cannot enter the network namespace " << ns;
      return;
    }
    try {
      fn();
    } catch (...) {
      thrown = std::current_exception();
    }
  }).join();
  if (thrown) std::rethrow_exception(thrown);
  return entered;
}

void RunInNewNamespace(const std::function<void()>& fn) {
  std::thread([&] {
    if (unshare(CLONE_NEWNET) != 0) {
      ADD_FAILURE() << "cannot make a network namespace";
      return;
    }
    fn();
  }).join();
}

PeerLink::PeerLink(std::string name, const std::string& local,
                   const std::vector<std::string>& peers)
    : name_(std::move(name)) {
  // A namespace with no name, held by a descriptor; it goes when the
  // descriptor and whatever was opened in it are closed.
  RunInNewNamespace([this] { ns_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC); });
  if (ns_ < 0) {
    ADD_FAILURE() << "cannot hold the network namespace";
    return;
  }
  nsPath_ = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(ns_);
  Shell("ip link add " + name_ + " type veth peer name eth0 netns " + nsPath_ + " && ip link set " +
        name_ + " addrgenmode none");
  if (!local.empty()) Shell("ip addr add " + local + " dev " + name_);
  std::string batch = "link set eth0 addrgenmode none\n";
  for (const auto& peer : peers) {
    batch += "addr add " + peer + " dev eth0\n";
    hosts_.push_back(peer.substr(0, peer.find('/')));
  }
  batch += "link set lo up\nlink set eth0 up\n";
  Run([&] { Shell("ip -batch -", batch); });
  Shell("ip link set " + name_ + " up");
}

PeerLink::~PeerLink() {
  // Deleting one end removes both at once; the namespace itself is torn
  // down later, and its eth0 must not hold the name of the next test's link.
  Shell("ip link del " + name_ + " 2>/dev/null || true");
  if (ns_ >= 0) close(ns_);
}

void PeerLink::Run(const std::function<void()>& fn) const { RunInNamespace(nsPath_, fn); }

std::vector<std::string> PeerLink::Launcher() const {
  return {"/usr/bin/nsenter", "--net=" + nsPath_, "--"};
}

}  // namespace support
