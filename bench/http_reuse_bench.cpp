// What keeping a unit's connection saves: the same GET on one kept
// connection, on one connection object closed after every request, and on a
// new connection object per request, against a loopback server that answers
// the way a unit does.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "api/http/connection.hpp"
#include "tests/support/await.hpp"

namespace {

using support::Await;

// A basic_info reply of the usual size.
const std::string kBody =
    "ret=OK,type=aircon,reg=eu,dst=1,ver=1_2_54,rev=1A2B3C4,pow=1,err=0,location=0,"
    "name=%4c%69%76%69%6e%67,icon=3,method=home only,port=30050,id=,pw=,lpw_flag=0,adp_kind=3,"
    "pv=3.20,cpv=3,cpv_minor=20,led=1,en_setzone=1,mac=001122334455,adp_mode=run,en_hol=0,"
    "ssid1=Home,radio1=-40,grp_name=,en_grp=0";

// Serves one connection at a time on 127.0.0.1, as a unit does, answering
// every request head with the same reply until the client closes.
class ReplyServer {
 public:
  ReplyServer() {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        listen(listen_fd_, 16) != 0 ||
        getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      throw std::runtime_error("reply server: cannot listen on 127.0.0.1");
    }
    address_ = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    thread_ = std::thread([this] { serve(); });
  }

  ~ReplyServer() {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
      if (conn_fd_ >= 0) shutdown(conn_fd_, SHUT_RDWR);
    }
    shutdown(listen_fd_, SHUT_RDWR);  // wakes the accept
    thread_.join();
    close(listen_fd_);
  }

  const std::string& Address() const { return address_; }

 private:
  void serve() {
    const std::string reply =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBody.size()) + "\r\n\r\n" + kBody;
    for (;;) {
      int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0 && errno == EINTR) continue;
      if (fd < 0) return;
      {
        std::lock_guard lock(mu_);
        if (stopping_) {
          close(fd);
          return;
        }
        conn_fd_ = fd;
      }
      answer(fd, reply);
      std::lock_guard lock(mu_);
      close(fd);
      conn_fd_ = -1;
    }
  }

  static void answer(int fd, const std::string& reply) {
    std::string pending;
    char buf[4096];
    for (;;) {
      for (auto end = pending.find("\r\n\r\n"); end != std::string::npos;
           end = pending.find("\r\n\r\n")) {
        pending.erase(0, end + 4);
        if (send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(reply.size()))
          return;
      }
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      pending.append(buf, static_cast<std::size_t>(n));
    }
  }

  int listen_fd_ = -1;
  std::string address_;
  std::thread thread_;
  std::mutex mu_;
  int conn_fd_ = -1;
  bool stopping_ = false;
};

void getOrFail(benchmark::State& state, daikin::http::Connection& connection) {
  daikin::http::Response response;
  if (auto err = Await(connection.Get("/common/basic_info", response)))
    state.SkipWithError(err.Message().c_str());
}

void BM_GetOnKeptConnection(benchmark::State& state) {
  ReplyServer server;
  daikin::http::Connection connection(server.Address());
  for (auto _ : state) getOrFail(state, connection);
}
BENCHMARK(BM_GetOnKeptConnection);

void BM_GetClosingEachTime(benchmark::State& state) {
  ReplyServer server;
  daikin::http::Connection connection(server.Address());
  for (auto _ : state) {
    getOrFail(state, connection);
    connection.Close();
  }
}
BENCHMARK(BM_GetClosingEachTime);

void BM_GetOnNewConnectionObject(benchmark::State& state) {
  ReplyServer server;
  for (auto _ : state) {
    daikin::http::Connection connection(server.Address());
    getOrFail(state, connection);
  }
}
BENCHMARK(BM_GetOnNewConnectionObject);

}  // namespace

BENCHMARK_MAIN();
