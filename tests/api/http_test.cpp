#include "api/http/connection.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/await.hpp"
#include "tests/support/closed_port.hpp"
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

constexpr std::size_t kMiB = 1 << 20;
// No pauses, so no try after the first (and the one on a stale connection).
const daikin::http::Retries kOneTry{{}, {}};
// Only guards against a request that ignores its short time limit.
constexpr auto kHangGuard = 5s;

// What a Get gave: the error text, empty on success, and whether the error
// says that it names its unit.
struct Got {
  std::string error;
  Response response;
  bool named = false;
};

Got get(Connection& connection, std::string_view target) {
  Got got;
  if (auto err = Await(connection.Get(target, got.response))) {
    got.error = err.Message();
    got.named = err.NamesSubject();
  }
  return got;
}

Got post(Connection& connection, std::string_view target, std::string_view body) {
  Got got;
  if (auto err = Await(connection.Post(target, "application/json", body, got.response))) {
    got.error = err.Message();
  }
  return got;
}

std::string failure(const FakePeer& peer, std::string_view target, std::string_view cause) {
  return "Get \"http://" + peer.Address() + std::string(target) + "\": " + std::string(cause);
}

std::string requestHead(std::string_view target, std::string_view host) {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: " + std::string(host) + "\r\n\r\n";
}

TEST(HttpGet, ReadsTheWholeBodyHoweverTheReplyIsFramed) {
  struct Case {
    const char* name;
    Step step;
    unsigned status;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"Content-Length", Step::Reply(HttpReply("ret=OK,type=aircon")), 200, "ret=OK,type=aircon"},
      {"empty body", Step::Reply(HttpReply("")), 200, ""},
      {"end of connection",
       Step::ReplyAndClose("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nret=OK,a=b"), 200,
       "ret=OK,a=b"},
      {"chunked",
       Step::Reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                   "6\r\nret=OK\r\n4\r\n,a=b\r\n0\r\n\r\n"),
       200, "ret=OK,a=b"},
      {"HTTP/1.0 to the end of connection", Step::ReplyAndClose("HTTP/1.0 200 OK\r\n\r\nret=OK"),
       200, "ret=OK"},
      {"error status", Step::Reply(HttpReply("ret=PARAM NG", "500 Internal Server Error")), 500,
       "ret=PARAM NG"},
      {"not found page", Step::Reply(HttpReply("Page Not Found", "404 Not Found")), 404,
       "Page Not Found"},
      {"body exactly at the cap", Step::Reply(HttpReply(std::string(kMiB, 'x'))), 200,
       std::string(kMiB, 'x')},
      {"after 100 Continue and 103 Early Hints",
       Step::Reply("HTTP/1.1 100 Continue\r\n\r\n"
                   "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n" +
                   HttpReply("ret=OK,type=aircon")),
       200, "ret=OK,type=aircon"},
      {"101 Switching Protocols is no interim reply",
       Step::Reply("HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\nret=OK"), 101, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePeer peer({c.step});
    Connection connection(peer.Address());
    Got got = get(connection, "/common/basic_info");
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(got.response.status, c.status);
    EXPECT_EQ(got.response.body, c.body);
  }
}

TEST(HttpGet, SendsTheRequestLineAndHostOnly) {
  struct Case {
    std::string address_suffix;  // after the peer's host and port
    std::string target;
    std::string sent_target;
  };
  const std::vector<Case> cases = {
      {"", "/common/basic_info", "/common/basic_info"},
      {"", "/aircon/set_control_info?pow=1&mode=3&stemp=22.0&shum=0&f_rate=A&f_dir=0",
       "/aircon/set_control_info?pow=1&mode=3&stemp=22.0&shum=0&f_rate=A&f_dir=0"},
      // The address is joined to the target as it is: a path in it leads the target.
      {"/base", "/x?y=1", "/base/x?y=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    FakePeer peer({Step::Reply(HttpReply("ret=OK"))});
    Connection connection(peer.Address() + c.address_suffix);
    EXPECT_EQ(get(connection, c.target).error, "");
    EXPECT_EQ(peer.Requests(),
              std::vector<std::string>{requestHead(c.sent_target, peer.Address())});
  }
}

TEST(HttpGet, TalksToABracketedIpv6Address) {
  std::optional<FakePeer> peer;
  try {
    peer.emplace(std::vector<Step>{Step::Reply(HttpReply("ret=OK"))}, "::1");
  } catch (const std::exception& e) {
    GTEST_SKIP() << "no IPv6 loopback: " << e.what();
  }
  Connection connection(peer->Address());
  Got got = get(connection, "/common/basic_info");
  EXPECT_EQ(got.error, "");
  EXPECT_EQ(got.response.body, "ret=OK");
  EXPECT_EQ(peer->Requests(),
            std::vector<std::string>{requestHead("/common/basic_info", peer->Address())});
}

TEST(HttpGet, RefusesAddressesThatMakeNoRequest) {
  struct Case {
    std::string address;
    std::string target;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1:99999", "/x",
       R"(Get "http://127.0.0.1:99999/x": invalid port ":99999" after host)"},
      {"127.0.0.1:8o", "/x", R"(Get "http://127.0.0.1:8o/x": invalid port ":8o" after host)"},
      {"[::1]8080", "/x", R"(Get "http://[::1]8080/x": invalid port "8080" after host)"},
      {"[::1", "/x", R"(Get "http://[::1/x": missing ']' in host)"},
      {"::1", "/x", R"(Get "http://::1/x": IPv6 address without brackets in host)"},
      {"", "/x", R"(Get "http:///x": missing host in URL)"},
      {":80", "/x", R"(Get "http://:80/x": missing host in URL)"},
      {"unit one", "/x", R"(Get "http://unit one/x": invalid character ' ' in URL)"},
      {"127.0.0.1", "/x\r\nCookie: a",
       R"(Get "http://127.0.0.1/x\r\nCookie: a": invalid character '\r' in URL)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address + c.target);
    Connection connection(c.address);
    EXPECT_EQ(get(connection, c.target).error, c.error);
  }
}

TEST(HttpGet, ReportsARefusedConnection) {
  support::ClosedPort closed;
  const std::string address = closed.Address();
  Connection connection(address);
  EXPECT_EQ(get(connection, "/common/basic_info").error,
            "Get \"http://" + address + "/common/basic_info\": connection refused");
}

// Every failure names the request and the cause, closes the connection, and
// on a fresh connection is final: no second connection is tried.
TEST(HttpGet, FailuresNameTheRequestAndTheCause) {
  const std::string big_header = "X-Filler: " + std::string(2 * kMiB, 'h') + "\r\n";
  struct Case {
    const char* name;
    Step step;
    std::chrono::milliseconds timeout;
    std::string cause;
  };
  std::vector<Case> cases = {
      {"never answers", Step::Hang(), 300ms, "timed out after 300ms"},
      {"answers one byte at a time", Step::Reply(HttpReply(std::string(200, 'x'))).Slowly(10ms),
       300ms, "timed out after 300ms"},
      {"stops in the middle",
       Step::ReplyAndHang("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nret=OK"), 300ms,
       "timed out after 300ms"},
      {"closes after the request", Step::Close(), 10s, "connection closed before the reply"},
      {"closes in the middle",
       Step::ReplyAndClose("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nret=OK"), 10s,
       "connection closed before the end of the reply"},
      {"not HTTP", Step::ReplyAndClose("SSH-2.0-OpenSSH_9.2\r\n"), 10s,
       "malformed reply: bad version"},
      {"headers over the cap", Step::ReplyAndClose(HttpReply("ret=OK", "200 OK", big_header)), 10s,
       "reply headers larger than 1048576 bytes"},
      {"Content-Length over the cap", Step::Reply(HttpReply(std::string(kMiB + 1, 'x'))), 10s,
       "reply body larger than 1048576 bytes"},
      {"endless body to the end of connection", Step::Flood("HTTP/1.1 200 OK\r\n\r\n", 1ull << 40),
       10s, "reply body larger than 1048576 bytes"},
      {"endless chunk",
       Step::Flood("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffff\r\n",
                   1ull << 40),
       10s, "reply body larger than 1048576 bytes"},
      {"interim reply, then closes", Step::ReplyAndClose("HTTP/1.1 100 Continue\r\n\r\n"), 10s,
       "connection closed before the reply"},
  };
  for (const auto& [name, step] : support::EndlessFraming()) {
    cases.push_back({name, step, 10s, "reply larger than 2097152 bytes"});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePeer peer({c.step});
    // One try, so that each failure is the request's own.
    Connection connection(peer.Address(), Limits{c.timeout, kMiB}, kOneTry);
    auto start = std::chrono::steady_clock::now();
    Got got = get(connection, "/aircon/get_sensor_info");
    EXPECT_LT(std::chrono::steady_clock::now() - start, kHangGuard);
    EXPECT_EQ(got.error, failure(peer, "/aircon/get_sensor_info", c.cause));
    EXPECT_TRUE(got.named);
    EXPECT_TRUE(peer.WaitForClosed(1)) << "the connection was left open";
    EXPECT_EQ(peer.Connections(), 1u);
  }
}

// The key of an adapter that needs one never shows in a failure, whatever
// else the query holds.
TEST(HttpGet, FailuresShowNoKey) {
  FakePeer peer({Step::Close()});
  Connection connection(peer.Address(), Limits{}, kOneTry);
  struct Case {
    std::string target;
    std::string shown;
  };
  const Case cases[] = {
      {"/common/register_terminal?key=8203917461530", "/common/register_terminal?key=REDACTED"},
      {"/x?a=1&key=8203917461530&b=2", "/x?a=1&key=REDACTED&b=2"},
      {"/x?key=1&key=2#key=3", "/x?key=REDACTED&key=REDACTED#key=3"},
      {"/x?key=", "/x?key=REDACTED"},
      {"/x?monkey=1&key", "/x?monkey=1&key"},
      {"/key=1", "/key=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(get(connection, c.target).error,
              failure(peer, c.shown, "connection closed before the reply"));
    EXPECT_EQ(connection.StatusError("Get", c.target, 403).Message(),
              failure(peer, c.shown, "403 Forbidden"));
  }
}

// A peer that never lets the socket go idle, under a byte bound too large to
// meet: the request still ends at its deadline.
TEST(HttpGet, TheDeadlineHoldsWhileBytesAreAlwaysReady) {
  FakePeer peer({Step::Flood("", "HTTP/1.1 100 Continue\r\n\r\n", std::uint64_t{1} << 40)});
  Connection connection(peer.Address(),
                        Limits{300ms, kMiB, std::numeric_limits<std::size_t>::max()});
  Got got = get(connection, "/common/basic_info");
  EXPECT_EQ(got.error, failure(peer, "/common/basic_info", "timed out after 300ms"));
}

// The bound is on the bytes read, not on what the parser keeps: a reply of
// one-byte chunks that fits it exactly is read, one byte more is refused.
TEST(HttpGet, CountsEveryByteOfTheReplyAgainstItsBound) {
  std::string reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (char c : std::string("ret=OK")) reply += "1;" + std::string(100, 'e') + "\r\n" + c + "\r\n";
  reply += "0\r\nX-Trailer: 1\r\n\r\n";
  for (std::size_t bound : {reply.size(), reply.size() - 1}) {
    SCOPED_TRACE(bound);
    FakePeer peer({Step::Reply(reply)});
    Connection connection(peer.Address(), Limits{10s, kMiB, bound});
    Got got = get(connection, "/common/basic_info");
    if (bound == reply.size()) {
      EXPECT_EQ(got.error, "");
      EXPECT_EQ(got.response.body, "ret=OK");
    } else {
      EXPECT_EQ(got.error, failure(peer, "/common/basic_info",
                                   "reply larger than " + std::to_string(bound) + " bytes"));
    }
  }
}

TEST(HttpConnection, LeavesAConnectionThatSwitchedProtocols) {
  FakePeer peer({Step::Reply("HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n"),
                 Step::Reply(HttpReply("ret=OK"))});
  Connection connection(peer.Address());
  EXPECT_EQ(get(connection, "/common/basic_info").response.status, 101u);
  EXPECT_EQ(get(connection, "/common/basic_info").response.body, "ret=OK");
  EXPECT_EQ(peer.Connections(), 2u);
}

std::size_t statusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stoul(line.substr(std::string(field).size()));
  }
  return 0;
}

TEST(HttpGet, StopsReadingAHugeBodyAtTheCap) {
  constexpr std::uint64_t k100MiB = 100ull * kMiB;
  FakePeer peer({Step::Flood("HTTP/1.1 200 OK\r\n\r\n", k100MiB)});
  // Start the peak anew where the kernel allows it, so that it measures this test.
  std::ofstream("/proc/self/clear_refs") << "5";
  std::size_t rss_before = statusKiB("VmRSS:");

  Connection connection(peer.Address());
  EXPECT_EQ(get(connection, "/common/basic_info").error,
            failure(peer, "/common/basic_info", "reply body larger than 1048576 bytes"));
  peer.WaitForClosed(1);
  EXPECT_LT(peer.BytesSent(), k100MiB / 2) << "the client went on reading past the cap";
  EXPECT_LT(statusKiB("VmHWM:"), rss_before + 48 * 1024) << "memory grew with the body";
}

TEST(HttpConnection, KeepsOneConnectionForItsRequests) {
  FakePeer peer({Step::Reply(HttpReply("ret=OK,n=1")), Step::Reply(HttpReply("ret=OK,n=2")),
                 Step::Reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                             "6\r\nret=OK\r\n0\r\n\r\n")});
  Connection connection(peer.Address());
  EXPECT_EQ(get(connection, "/common/basic_info").response.body, "ret=OK,n=1");
  EXPECT_EQ(get(connection, "/aircon/get_control_info").response.body, "ret=OK,n=2");
  EXPECT_EQ(get(connection, "/aircon/get_sensor_info").response.body, "ret=OK");
  EXPECT_EQ(get(connection, "/aircon/get_day_power_ex").response.body, "ret=OK");
  EXPECT_EQ(peer.Connections(), 1u);
  EXPECT_EQ(peer.Requests().size(), 4u);
}

// The client closes its end before it opens the next connection, even when
// the peer would keep its own end open.
TEST(HttpConnection, StartsAFreshConnectionWhenTheReplyEndsIt) {
  struct Case {
    const char* name;
    Step step;
    std::size_t connections;
  };
  const std::vector<Case> cases = {
      {"Connection: close", Step::Reply(HttpReply("ret=OK", "200 OK", "Connection: close\r\n")), 2},
      {"HTTP/1.0", Step::Reply("HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nret=OK"), 2},
      {"HTTP/1.0 keep-alive",
       Step::Reply("HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 6\r\n\r\nret=OK"),
       1},
      {"bytes after the reply", Step::Reply(HttpReply("ret=OK") + "stray"), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePeer peer({c.step});
    Connection connection(peer.Address());
    EXPECT_EQ(get(connection, "/common/basic_info").response.body, "ret=OK");
    EXPECT_EQ(get(connection, "/common/basic_info").response.body, "ret=OK");
    EXPECT_EQ(peer.Connections(), c.connections);
    EXPECT_EQ(peer.MaxOpenAtOnce(), 1u);
  }
}

TEST(HttpConnection, RetriesOnceWhenTheKeptConnectionWasClosed) {
  struct Case {
    const char* name;
    std::vector<Step> script;
    std::size_t requests_seen;
  };
  const std::vector<Case> cases = {
      {"closed while idle",
       {Step::Reply(HttpReply("ret=OK,n=1")).CloseWhenIdle(20ms),
        Step::Reply(HttpReply("ret=OK,n=2"))},
       2},
      {"closed on the next request",
       {Step::Reply(HttpReply("ret=OK,n=1")), Step::Close(), Step::Reply(HttpReply("ret=OK,n=2"))},
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePeer peer(c.script);
    Connection connection(peer.Address());
    EXPECT_EQ(get(connection, "/common/basic_info").response.body, "ret=OK,n=1");
    if (c.script[0].idle_close.count() > 0) {
      ASSERT_TRUE(peer.WaitForClosed(1));
    }
    Got second = get(connection, "/aircon/get_control_info");
    EXPECT_EQ(second.error, "");
    EXPECT_EQ(second.response.body, "ret=OK,n=2");
    EXPECT_EQ(peer.Connections(), 2u);
    EXPECT_EQ(peer.MaxOpenAtOnce(), 1u);
    EXPECT_EQ(peer.Requests().size(), c.requests_seen);
  }
}

TEST(HttpConnection, GivesUpWhenTheRetryFailsToo) {
  FakePeer peer({Step::Reply(HttpReply("ret=OK")), Step::Close()});
  Connection connection(peer.Address(), {}, kOneTry);
  EXPECT_EQ(get(connection, "/common/basic_info").error, "");
  EXPECT_EQ(get(connection, "/common/basic_info").error,
            failure(peer, "/common/basic_info", "connection closed before the reply"));
  EXPECT_EQ(peer.Connections(), 2u);
}

// A unit that drops or refuses connections under a burst is tried twice
// more, after the pauses, each try with a time limit of its own; a timeout
// and a failure after a reply byte are not tried again.
TEST(HttpConnection, TriesAgainAfterTheUnitRefusedOrDroppedTheConnection) {
  struct Case {
    const char* name;
    std::vector<Step> script;
    std::chrono::milliseconds timeout;
    std::string error;  // empty: read
    std::size_t connections;
  };
  const Case cases[] = {
      {"closed twice, then answers",
       {Step::Close(), Step::Close(), Step::Reply(HttpReply("ret=OK"))},
       10s,
       "",
       3},
      {"closed three times",
       {Step::Close(), Step::Close(), Step::Close()},
       10s,
       "connection closed before the reply",
       3},
      {"cut short after a byte",
       {Step::ReplyAndClose("HTTP/1.1 2")},
       10s,
       "connection closed before the end of the reply",
       1},
      {"never answers", {Step::Hang()}, 300ms, "timed out after 300ms", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePeer peer(c.script);
    std::vector<std::string> retried;
    daikin::http::Retries retries{
        {10ms, 20ms}, [&](const daikin::Error& failure, auto pause) {
          retried.push_back(failure.Message() + " " + std::to_string(pause.count()));
        }};
    Connection connection(peer.Address(), Limits{c.timeout, kMiB}, retries);
    Got got = get(connection, "/common/basic_info");
    EXPECT_EQ(got.error, c.error.empty() ? "" : failure(peer, "/common/basic_info", c.error));
    EXPECT_EQ(peer.Connections(), c.connections);
    EXPECT_EQ(retried.size(), c.connections - 1);
    if (c.connections == 3) {
      const std::string closed =
          failure(peer, "/common/basic_info", "connection closed before the reply");
      EXPECT_EQ(retried, (std::vector<std::string>{closed + " 10", closed + " 20"}));
    }
  }
}

// The pauses units are given: half a second, then a second.
TEST(HttpConnection, ARefusedConnectionIsTriedThreeTimesInAll) {
  daikin::http::Retries defaults;
  EXPECT_EQ(defaults.pauses, (std::vector<std::chrono::milliseconds>{500ms, 1000ms}));
  support::ClosedPort closed;
  const std::string address = closed.Address();
  std::vector<std::chrono::milliseconds> pauses;
  defaults.onRetry = [&](const daikin::Error&, std::chrono::milliseconds pause) {
    pauses.push_back(pause);
  };
  Connection connection(address, Limits{2s, kMiB}, defaults);
  Response response;
  EXPECT_EQ(Await(connection.Get("/common/basic_info", response)).Message(),
            "Get \"http://" + address + "/common/basic_info\": connection refused");
  EXPECT_EQ(pauses, defaults.pauses);
}

TEST(HttpConnection, NeverReusesAConnectionAfterAFailure) {
  FakePeer peer({Step::Reply(HttpReply(std::string(65, 'x'))), Step::Reply(HttpReply("ret=OK"))});
  Connection connection(peer.Address(), Limits{10s, 64});
  EXPECT_EQ(get(connection, "/common/basic_info").error,
            failure(peer, "/common/basic_info", "reply body larger than 64 bytes"));
  EXPECT_EQ(get(connection, "/common/basic_info").response.body, "ret=OK");
  EXPECT_EQ(peer.Connections(), 2u);
  EXPECT_EQ(peer.MaxOpenAtOnce(), 1u);
}

// A JSON request of the newer units, as a unit's own app sends it.
const std::string kMultiReq =
    R"({"requests":[{"op":2,"to":"/dsiot/edge/adr_0100.dgc_status?filter=pv,md"}]})";

std::string postRequest(const FakePeer& peer, std::string_view body) {
  return "POST /dsiot/multireq HTTP/1.1\r\nHost: " + peer.Address() +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + std::string(body);
}

TEST(HttpPost, SendsItsBodyOnTheKeptConnection) {
  FakePeer peer({Step::Reply(HttpReply("ret=OK")), Step::Reply(HttpReply(R"({"responses":[]})"))});
  Connection connection(peer.Address());
  EXPECT_EQ(get(connection, "/common/basic_info").error, "");
  Got posted = post(connection, "/dsiot/multireq", kMultiReq);
  EXPECT_EQ(posted.error, "");
  EXPECT_EQ(posted.response.status, 200u);
  EXPECT_EQ(posted.response.body, R"({"responses":[]})");
  EXPECT_EQ(post(connection, "/dsiot/multireq", "").error, "");
  EXPECT_EQ(peer.Requests(),
            (std::vector<std::string>{requestHead("/common/basic_info", peer.Address()),
                                      postRequest(peer, kMultiReq), postRequest(peer, "")}));
  EXPECT_EQ(peer.Connections(), 1u);
}

TEST(HttpPost, RetriesOnceWithItsBodyWhenTheKeptConnectionWasClosed) {
  FakePeer peer({Step::Reply(HttpReply("{}")).CloseWhenIdle(20ms), Step::Reply(HttpReply("{}"))});
  Connection connection(peer.Address());
  EXPECT_EQ(post(connection, "/dsiot/multireq", kMultiReq).error, "");
  ASSERT_TRUE(peer.WaitForClosed(1));
  EXPECT_EQ(post(connection, "/dsiot/multireq", kMultiReq).error, "");
  EXPECT_EQ(peer.Requests(),
            (std::vector<std::string>{postRequest(peer, kMultiReq), postRequest(peer, kMultiReq)}));
  EXPECT_EQ(peer.Connections(), 2u);
}

TEST(HttpPost, FailuresNameThePostAndTheCause) {
  struct Case {
    const char* name;
    Step step;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {"never answers", Step::Hang(), "timed out after 300ms"},
      {"closes after the request", Step::Close(), "connection closed before the reply"},
      {"body over the cap", Step::Reply(HttpReply(std::string(kMiB + 1, 'x'))),
       "reply body larger than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePeer peer({c.step});
    Connection connection(peer.Address(), Limits{300ms, kMiB});
    EXPECT_EQ(post(connection, "/dsiot/multireq", kMultiReq).error,
              "Post \"http://" + peer.Address() + "/dsiot/multireq\": " + c.cause);
  }
  Connection bad("127.0.0.1:99999");
  EXPECT_EQ(post(bad, "/dsiot/multireq", kMultiReq).error,
            R"(Post "http://127.0.0.1:99999/dsiot/multireq": invalid port ":99999" after host)");
}

TEST(HttpConnection, CloseAndDestructionEndTheConnection) {
  FakePeer peer({Step::Reply(HttpReply("ret=OK"))});
  {
    Connection connection(peer.Address());
    EXPECT_EQ(get(connection, "/common/basic_info").error, "");
    connection.Close();
    EXPECT_TRUE(peer.WaitForClosed(1));
    EXPECT_EQ(get(connection, "/common/basic_info").error, "");
    EXPECT_EQ(peer.Connections(), 2u);

    Connection moved = std::move(connection);
    EXPECT_EQ(get(moved, "/common/basic_info").error, "");
    EXPECT_EQ(peer.Connections(), 2u);
  }
  EXPECT_TRUE(peer.WaitForClosed(2));
}

}  // namespace
