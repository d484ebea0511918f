#include "tests/faults/lab.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace faults {
namespace {

using Clock = std::chrono::steady_clock;

void shell(const std::string& command) {
  support::ProcessOptions options;
  options.argv = {"/bin/sh", "-c", command};
  auto r = support::Run(options);
  if (r.exit_code != 0) throw std::runtime_error(command + ": " + r.err);
}

sockaddr_in socketAddress(const std::string& ip, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (inet_pton(AF_INET, ip.c_str(), &a.sin_addr) != 1) throw std::runtime_error("bad ip " + ip);
  return a;
}

int boundUdp(const std::string& ip, std::uint16_t port) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = socketAddress(ip, port);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (fd >= 0) close(fd);
    throw std::runtime_error("cannot bind " + ip + ":" + std::to_string(port));
  }
  return fd;
}

}  // namespace

Run RunBrisko(const std::vector<std::string>& args, const e2e::TempDir& dir,
              std::chrono::milliseconds limit, const std::vector<std::string>& launcher) {
  support::ProcessOptions options;
  options.argv = launcher;
  options.argv.push_back(support::BriskoPath());
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.cwd = dir.path().string();
  options.timeout = limit;
  auto start = Clock::now();
  Run run;
  run.result = support::Run(options);
  run.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  return run;
}

LocalAddresses::LocalAddresses(std::vector<std::string> ips) : ips_(std::move(ips)) {
  std::string command;
  for (const auto& ip : ips_) command += "ip addr add " + ip + "/32 dev lo && ";
  shell(command + "true");
}

LocalAddresses::~LocalAddresses() {
  std::string command;
  for (const auto& ip : ips_) command += "ip addr del " + ip + "/32 dev lo; ";
  try {
    shell(command + "true");
  } catch (const std::exception&) {
    // The namespace goes with the test process anyway.
  }
}

std::vector<std::string> Hosts(const std::string& prefix, int first, int count) {
  std::vector<std::string> hosts;
  for (int i = 0; i < count; ++i) {
    int n = first + i;
    hosts.push_back("10.213." + prefix + "." + std::to_string(n));
  }
  return hosts;
}

DiscoveryAnswers::DiscoveryAnswers(std::vector<std::string> units)
    : listener_(boundUdp("0.0.0.0", 30050)) {
  for (const auto& unit : units) senders_.push_back(boundUdp(unit, 0));
  thread_ = std::thread([this] { serve(); });
}

DiscoveryAnswers::~DiscoveryAnswers() {
  stop_ = true;
  thread_.join();
  for (int fd : senders_) close(fd);
  close(listener_);
}

void DiscoveryAnswers::serve() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buffer[4096];
    sockaddr_in from{};
    socklen_t size = sizeof from;
    if (recvfrom(listener_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size) <
        0) {
      continue;
    }
    ++requests_;
    static constexpr char kAnswer[] = "ret=OK,type=aircon,name=%75%6e%69%74";
    for (int fd : senders_) {
      sendto(fd, kAnswer, sizeof kAnswer - 1, 0, reinterpret_cast<sockaddr*>(&from), size);
    }
  }
}

DatagramFlood::DatagramFlood(const std::vector<std::string>& senders, const std::string& to) {
  for (const auto& ip : senders) sockets_.push_back(boundUdp(ip, 0));
  sockaddr_in target = socketAddress(to, 30000);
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
    stopped_ = Clock::now();
  }
  return stopped_;
}

NameServer::NameServer(Answer answer) : answer_(answer), fd_(boundUdp("127.0.0.1", 53)) {
  thread_ = std::thread([this] {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      unsigned char message[512];
      sockaddr_in from{};
      socklen_t size = sizeof from;
      ssize_t n =
          recvfrom(fd_, message, sizeof message, 0, reinterpret_cast<sockaddr*>(&from), &size);
      if (n < 12) continue;  // shorter than a DNS header
      ++questions_;
      if (answer_ == Answer::kNever) continue;
      // The question sent back as a response (QR), recursion available,
      // RCODE 3: the name does not exist. No answer records.
      message[2] = static_cast<unsigned char>(0x80 | (message[2] & 0x01));
      message[3] = 0x83;
      for (int i = 6; i < 12; ++i) message[i] = 0;
      sendto(fd_, message, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), size);
    }
  });
}

NameServer::~NameServer() {
  stop_ = true;
  thread_.join();
  close(fd_);
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace faults
