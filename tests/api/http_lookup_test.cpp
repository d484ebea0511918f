// Runs inside a network namespace of its own (see CMakeLists.txt), and gives
// itself a name service that reads only a hosts file, so that no lookup here
// can ever reach a DNS server.
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "api/http.hpp"
#include "tests/support/fake_peer.hpp"

namespace {

using daikin::http::Connection;
using daikin::http::Response;
using support::FakePeer;
using support::HttpReply;
using support::Step;

std::string failed(const std::string& what) { return what + ": " + std::strerror(errno); }

// Puts a file holding `content` over `target`, in this mount namespace only.
std::string bindFile(const char* target, const std::string& content) {
  char path[] = "/tmp/brisko-lookup-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return failed("mkstemp");
  bool written = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  close(fd);
  std::string why;
  if (!written) {
    why = failed("write");
  } else if (mount(path, target, nullptr, MS_BIND, nullptr) != 0) {
    why = failed(std::string("bind ") + target);
  }
  unlink(path);
  return why;
}

// Gives the calling thread, and the threads it starts later, a mount
// namespace in which the name service is the hosts file `hosts` alone.
// Returns why that failed, or nothing.
std::string isolateNameService(const std::string& hosts) {
  if (unshare(CLONE_NEWNS) != 0) return failed("unshare");
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return failed("mount");
  if (auto why = bindFile("/etc/nsswitch.conf", "hosts: files\n"); !why.empty()) return why;
  return bindFile("/etc/hosts", hosts);
}

class HttpLookup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    unavailable_ = isolateNameService(
        "127.0.0.1 aircon.invalid\n"
        "::1 both.invalid\n"
        "127.0.0.1 both.invalid\n");
  }
  void SetUp() override {
    if (!unavailable_.empty()) GTEST_SKIP() << "no private name service: " << unavailable_;
  }

  static inline std::string unavailable_;
};

TEST_F(HttpLookup, ReportsAnUnknownName) {
  Connection connection("nosuch.invalid:8080");
  Response response;
  auto err = connection.Get("/common/basic_info", response);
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
    auto err = connection.Get("/common/basic_info", response);
    EXPECT_EQ(err.Message(), "");
    EXPECT_EQ(response.body, "ret=OK");
    EXPECT_EQ(peer.Requests(),
              std::vector<std::string>{"GET /common/basic_info HTTP/1.1\r\nHost: " + address +
                                       "\r\n\r\n"});
  }
}

}  // namespace
