// Runs inside a network namespace of its own (see CMakeLists.txt), and gives
// itself a name service that reads only a hosts file, so that no lookup here
// can ever reach a DNS server.
#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/http/connection.hpp"
#include "tests/support/await.hpp"
#include "tests/support/fake_peer.hpp"

namespace {

using daikin::http::Connection;
using daikin::http::Limits;
using daikin::http::Response;
using namespace std::chrono_literals;
using support::Await;
using support::FakePeer;
using support::HttpReply;
using support::Step;

std::string failed(const std::string& what) { return what + ": " + std::strerror(errno); }

// Gives the calling thread, and the threads it starts later, a mount
// namespace of its own in which the name service is a hosts file of the
// test's alone. The files it puts in place live in a directory of their own
// until the tests end.
class PrivateNameService {
 public:
  explicit PrivateNameService(const std::string& hosts) {
    if (mkdtemp(dir_) == nullptr) {
      why_ = failed("mkdtemp");
    } else if (unshare(CLONE_NEWNS) != 0) {
      why_ = failed("unshare");
    } else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      why_ = failed("mount");
    } else if (why_ = bindFile("nsswitch.conf", "hosts: files\n", "/etc/nsswitch.conf");
               why_.empty()) {
      why_ = bindFile("hosts", hosts, "/etc/hosts");
    }
  }
  ~PrivateNameService() {
    for (const auto& path : files_) unlink(path.c_str());
    rmdir(dir_);
  }

  // Why the name service could not be set up; empty when it is in place.
  const std::string& Failure() const { return why_; }

  // Puts a FIFO over the hosts file while `run` runs: a lookup blocks opening
  // it until a writer comes, after `run` or at the latest after `release`.
  template <typename Run>
  std::string WithStuckHostsFile(std::chrono::milliseconds release, Run run) {
    std::string fifo = path("stuck-hosts");
    if (mkfifo(fifo.c_str(), 0600) != 0) return failed("mkfifo");
    files_.push_back(fifo);
    if (mount(fifo.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) {
      return failed("bind /etc/hosts");
    }
    std::mutex mu;
    std::condition_variable ran;
    bool done = false;
    std::thread releaser([&] {
      std::unique_lock lock(mu);
      ran.wait_for(lock, release, [&] { return done; });
      // A writer that comes and goes lets the blocked lookup read an empty file.
      int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) close(fd);
    });
    run();
    {
      std::lock_guard lock(mu);
      done = true;
    }
    ran.notify_all();
    releaser.join();
    umount2("/etc/hosts", MNT_DETACH);
    return {};
  }

 private:
  std::string path(const char* name) const { return std::string(dir_) + "/" + name; }

  std::string bindFile(const char* name, const std::string& content, const char* target) {
    std::string file = path(name);
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return failed("create " + file);
    files_.push_back(file);
    bool written =
        write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    close(fd);
    if (!written) return failed("write " + file);
    if (mount(file.c_str(), target, nullptr, MS_BIND, nullptr) != 0) {
      return failed(std::string("bind ") + target);
    }
    return {};
  }

  char dir_[32] = "/tmp/brisko-lookup-XXXXXX";
  std::vector<std::string> files_;
  std::string why_;
};

class HttpLookup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    names_ = new PrivateNameService(
        "127.0.0.1 aircon.invalid\n"
        "::1 both.invalid\n"
        "127.0.0.1 both.invalid\n");
  }
  static void TearDownTestSuite() {
    delete names_;
    names_ = nullptr;
  }
  void SetUp() override {
    if (!names_->Failure().empty()) {
      GTEST_SKIP() << "no private name service: " << names_->Failure();
    }
  }

  static inline PrivateNameService* names_ = nullptr;
};

TEST_F(HttpLookup, ReportsAnUnknownName) {
  Connection connection("nosuch.invalid:8080");
  Response response;
  auto err = Await(connection.Get("/common/basic_info", response));
  EXPECT_EQ(err.Message(), R"(Get "http://nosuch.invalid:8080/common/basic_info": no such host)");
}

TEST_F(HttpLookup, ConnectsToTheAddressOfAName) {
  struct Case {
    std::string name;
    bool default_port;  // the peer listens on port 80 and the address names no port
  };
  const std::vector<Case> cases = {
      {"aircon.invalid", false},
      {"aircon.invalid", true},
      {"127.0.0.1", true},
      // ::1 is listed first and refuses: the next address is tried.
      {"both.invalid", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + (c.default_port ? " on port 80" : ""));
    FakePeer peer({Step::Reply(HttpReply("ret=OK"))}, "127.0.0.1", c.default_port ? 80 : 0);
    std::string address = c.default_port ? c.name : c.name + ":" + std::to_string(peer.Port());
    Connection connection(address);
    Response response;
    auto err = Await(connection.Get("/common/basic_info", response));
    EXPECT_EQ(err.Message(), "");
    EXPECT_EQ(response.body, "ret=OK");
    EXPECT_EQ(peer.Requests(),
              std::vector<std::string>{"GET /common/basic_info HTTP/1.1\r\nHost: " + address +
                                       "\r\n\r\n"});
  }
}

TEST_F(HttpLookup, GivesUpOnALookupAtTheDeadline) {
  // Released late enough that a lookup which ignores the deadline fails.
  auto why = names_->WithStuckHostsFile(6s, [] {
    Connection connection("stuck.invalid", Limits{300ms, 1 << 20});
    Response response;
    auto start = std::chrono::steady_clock::now();
    auto err = Await(connection.Get("/common/basic_info", response));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(err.Message(),
              R"(Get "http://stuck.invalid/common/basic_info": timed out after 300ms)");
  });
  if (!why.empty()) GTEST_SKIP() << why;
}

}  // namespace
