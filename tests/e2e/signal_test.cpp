#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/fake_units.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/e2e/units.hpp"
#include "tests/support/fake_peer.hpp"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// A unit that never answers: brisko waits on it until the signal comes.
TEST(SignalTest, SigintAndSigtermEndTheRunWithStatusZero) {
  struct Case {
    int signal;
    bool quiet;
  };
  const Case cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGINT, true}, {SIGTERM, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(sigabbrev_np(c.signal)) + (c.quiet ? " quiet" : ""));
    Sim sim(FixedUnit({"--fault", "/aircon/get_sensor_info=hang"}));
    TempDir dir;
    std::vector<std::string> argv = {support::BriskoPath(), "status", "--address", sim.address()};
    if (c.quiet) argv.push_back("--quiet");
    support::ProcessOptions options;
    options.argv = argv;
    options.cwd = dir.path().string();
    support::Background brisko(options);
    ASSERT_TRUE(sim.AwaitRequest("/aircon/get_sensor_info"));
    brisko.Signal(c.signal);
    auto r = brisko.Wait();
    std::string expected =
        c.quiet ? "" : Intro() + InfoLine("Terminated via Signal. Shutting down...");
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.term_signal, 0);
  }
}

// Whether a thread of the process sleeps in a write to a full pipe.
bool blockedInPipeWrite(pid_t pid) {
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return false;
  bool blocked = false;
  while (dirent* entry = readdir(dir)) {
    std::string wchan;
    std::ifstream(tasks + "/" + entry->d_name + "/wchan") >> wchan;
    // pipe_write, or anon_pipe_write in later kernels.
    blocked = blocked || wchan.ends_with("pipe_write");
  }
  closedir(dir);
  return blocked;
}

// Reads n bytes from a non-blocking descriptor, within a bound.
std::string readSome(int fd, size_t n) {
  std::string data;
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (data.size() < n && Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    ssize_t got = read(fd, buffer, std::min(sizeof buffer, n - data.size()));
    if (got > 0) data.append(buffer, size_t(got));
  }
  return data;
}

// Standard output is a FIFO that its reader keeps open and has stopped
// reading: the status block or the error line of the unit is stuck in
// write(2), holding the output's or the console log's lock. A signal still
// ends the run, with status 0; the watcher's line is left out.
TEST(SignalTest, ASignalEndsTheRunWhileOutputIsBlocked) {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer holds a signal back while the thread it hits is inside
  // write(2), which is the very case built here.
  GTEST_SKIP() << "signal handlers are deferred during write(2) under ThreadSanitizer";
#endif
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string redirect;
    bool readFails;
  };
  const Case cases[] = {
      {"status block on standard output", {"status"}, ">\"$FIFO\"", false},
      // The failed read is an error line, on standard error.
      {"error line on standard error", {"status"}, ">\"$FIFO\" 2>&1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> filled = false;
    support::FakePeer unit([&](const std::string& head) {
      std::string target = support::RequestTarget(head);
      // The unit answers once the FIFO is full.
      for (int i = 0; i < 100 && !filled; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      if (c.readFails && target == "/aircon/get_control_info") {
        return support::Step::Reply(support::HttpReply("ret=NG"));
      }
      return FakeUnits::Answer(target);
    });
    TempDir dir;
    std::string fifo = (dir.path() / "out").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    support::ProcessOptions options;
    options.argv = {"/bin/sh", "-c", "FIFO=$0; exec \"$@\" " + c.redirect, fifo,
                    support::BriskoPath()};
    options.argv.insert(options.argv.end(), c.args.begin(), c.args.end());
    options.argv.insert(options.argv.end(), {"--address", unit.Address()});
    options.cwd = dir.path().string();
    support::Background brisko(options);
    EXPECT_EQ(readSome(reader, Intro().size()), Intro());

    // Filled to the last byte by a writer that never blocks.
    int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::string page(4096, 'x');
    while (write(writer, page.data(), page.size()) > 0) {
    }
    filled = true;
    bool blocked = false;
    for (int i = 0; i < 100 && !blocked; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      blocked = blockedInPipeWrite(brisko.pid());
    }
    EXPECT_TRUE(blocked);

    // The bound is a second and a half; the wait allows for a loaded machine,
    // not for a watcher that waits much longer.
    brisko.Signal(SIGTERM);
    auto r = brisko.Wait(std::chrono::seconds(3));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.term_signal, 0);
    close(writer);
    close(reader);
  }
}

}  // namespace
}  // namespace e2e
