#include "tests/faults/lab.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/udp.hpp"

namespace faults {
namespace {

using Clock = std::chrono::steady_clock;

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

DatagramFlood::DatagramFlood(const support::PeerLink& lan, const std::string& to) {
  lan.Run([&] {
    for (const auto& ip : lan.Hosts()) sockets_.push_back(support::BoundUdp(ip, 0));
  });
  sockaddr_in target = support::SocketAddress(to, 30000);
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

NameServer::NameServer(Answer answer) : answer_(answer), fd_(support::BoundUdp("127.0.0.1", 53)) {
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

}  // namespace faults
