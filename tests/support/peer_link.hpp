#pragma once

#include <functional>
#include <string>
#include <vector>

namespace support {

// Runs fn on a thread of its own inside the network namespace of the file
// ns (such as /run/netns/NAME, or a descriptor under /proc): the sockets it
// opens and the programs it starts belong to that namespace. What fn throws
// is thrown again here. False, with a test failure, when the namespace
// cannot be entered; fn does not run then.
bool RunInNamespace(const std::string& ns, const std::function<void()>& fn);

// Runs fn on a thread of its own inside a network namespace made for it,
// with loopback alone (down); the namespace lasts while a socket fn opened
// or a program it started is still there. Needs root; a failure fails the
// test, and fn does not run.
void RunInNewNamespace(const std::function<void()>& fn);

// A second network namespace, joined to the test's own by a veth pair: its
// hosts are on the test's link without being addresses of the test's host,
// as units on a LAN are. Removed again with the object.
class PeerLink {
 public:
  // name: the test's end, carrying local ("10.213.9.1/24", or nothing when
  // empty, for a link reached only by routes); the far end is
  // eth0 of the peer namespace, carrying the peer addresses
  // ("10.213.9.11/24", ...). Neither end gets an IPv6 link-local address,
  // so that every address is one the test chose.
  PeerLink(std::string name, const std::string& local, const std::vector<std::string>& peers);
  ~PeerLink();
  PeerLink(const PeerLink&) = delete;
  PeerLink& operator=(const PeerLink&) = delete;

  // The peer addresses without their prefix lengths, in order.
  const std::vector<std::string>& Hosts() const { return hosts_; }

  // Runs fn inside the peer namespace, as RunInNamespace does.
  void Run(const std::function<void()>& fn) const;

  // The argv that runs a program (appended to it) in the peer namespace.
  std::vector<std::string> Launcher() const;

 private:
  std::string name_;
  int ns_ = -1;
  std::string nsPath_;
  std::vector<std::string> hosts_;
};

}  // namespace support
