#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/units.hpp"
#include "tests/faults/lab.hpp"
#include "tests/support/fake_peer.hpp"
#include "tests/support/peer_link.hpp"
#include "tests/support/udp.hpp"
#include "tests/support/with_address.hpp"

namespace faults {
namespace {

using namespace std::chrono_literals;
using support::FakePeer;
using support::HttpReply;
using support::Step;

std::string getFailed(const std::string& address, const std::string& cause) {
  return e2e::ErrorLine("Get \"http://" + address + "/common/basic_info\": " + cause);
}

// A peer that misbehaves on its first request: brisko reports that read as
// the one error line of the run, naming the unit, prints nothing for it, and
// ends with 1.
TEST(UnitFaults, EachBrokenReplyIsOneClearErrorLine) {
  struct Case {
    const char* name;
    Step step;
    std::string cause;  // after `Get "URL": `; or, with whole, the message (ADDR the peer's)
    bool whole = false;
  };
  const std::string cut = "HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\nret=OK,type=aircon,na";
  std::vector<Case> cases = {
      {"closed before a byte", Step::Close(), "connection closed before the reply"},
      {"closed in the status line", Step::ReplyAndClose("HTTP/1.1 2"),
       "connection closed before the end of the reply"},
      {"closed in the headers", Step::ReplyAndClose("HTTP/1.1 200 OK\r\nContent-Le"),
       "connection closed before the end of the reply"},
      {"closed in the body", Step::ReplyAndClose(cut),
       "connection closed before the end of the reply"},
      {"binary bytes", Step::ReplyAndClose(std::string("\x00\xff\xfe\x1b[2J\x7f\x80", 8)),
       "malformed reply: bad version"},
      {"text that is no HTTP", Step::ReplyAndClose("ret=OK,type=aircon\r\n"),
       "malformed reply: bad version"},
      {"a bad status line", Step::Reply("HTTP/1.1 abc OK\r\n\r\n"), "malformed reply: bad status"},
      {"a bad header", Step::Reply("HTTP/1.1 200 OK\r\nNo colon here\r\n\r\n"),
       "malformed reply: bad field"},
      {"a bad length", Step::Reply("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n"),
       "malformed reply: bad content-length"},
      {"bad chunks",
       Step::ReplyAndClose("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"),
       "malformed reply: bad chunk"},
      {"endless headers", Step::Flood("HTTP/1.1 200 OK\r\nX-Pad: ", std::uint64_t{1} << 40),
       "reply headers larger than 1048576 bytes"},
      {"an endless body", Step::Flood("HTTP/1.1 200 OK\r\n\r\n", std::uint64_t{1} << 40),
       "reply body larger than 1048576 bytes"},
      {"an endless declared body",
       Step::Flood("HTTP/1.1 200 OK\r\nContent-Length: 1099511627776\r\n\r\n",
                   std::uint64_t{1} << 40),
       "reply body larger than 1048576 bytes"},
      {"a binary body", Step::Reply(HttpReply(std::string("\x00\x01\"\xff", 4))),
       "ADDR: parse error on line 1, column 3: bare \" in non-quoted-field", true},
      // Refused at the classic path, brisko tries the JSON one of newer units.
      {"an adapter without this interface", Step::Reply(HttpReply("Not Found", "404 Not Found")),
       "ADDR answers neither the classic, the JSON nor the AirBase interface: Get "
       "\"http://ADDR/common/basic_info\": 404 Not Found; Post \"http://ADDR/dsiot/multireq\": "
       "404 Not Found; Get \"http://ADDR/skyfi/common/basic_info\": 404 Not Found",
       true},
      {"a body of no pairs", Step::Reply(HttpReply("\x1b]0;owned\x07")),
       "ADDR: not a unit reply, no key=value field in \"\\x1b]0;owned\\a\"", true},
  };
  for (const auto& [name, step] : support::EndlessFraming()) {
    cases.push_back({name, step, "reply larger than 2097152 bytes"});
  }
  // What a run that reads one short reply takes, to measure the others by.
  long baseline = 0;
  {
    FakePeer peer({Step::Reply(HttpReply("ret=PARAM NG"))});
    e2e::TempDir dir;
    baseline =
        RunBrisko({"status", "--quiet", "--address", peer.Address()}, dir).result.peak_rss_kib;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePeer peer({c.step});
    e2e::TempDir dir;
    auto run = RunBrisko({"status", "--quiet", "--address", peer.Address()}, dir);
    const auto& r = run.result;
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    std::string cause = support::WithAddress(c.cause, peer.Address());
    EXPECT_EQ(r.err, c.whole ? e2e::ErrorLine(cause) : getFailed(peer.Address(), cause));
    // Refused at the cap: what was read stays small, in memory and on the wire.
    EXPECT_LT(r.peak_rss_kib - baseline, 32 * 1024);
    EXPECT_LT(peer.BytesSent(), std::uint64_t{16} << 20);
  }
}

// What a unit sends may be a megabyte; an error line quotes a few dozen
// bytes of it, on standard error and in the JSON error alike.
TEST(UnitFaults, AnErrorQuotesAFewDozenBytesOfWhatTheUnitSent) {
  const std::string nines(500000, '9');
  const std::string cut = std::string(40, '9') + "...";
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string error;  // ADDR for the peer's address
  };
  const Case cases[] = {
      {"a classic refusal",
       {Step::Reply(HttpReply("ret=" + nines))},
       "ADDR: device returned error ret=" + cut},
      // Then the AirBase path gets the same body, which is no classic reply.
      {"a JSON number past any double",
       {Step::Reply(HttpReply("", "404 Not Found")),
        Step::Reply(HttpReply(R"({"responses":[{"fr":"/dsiot/edge.adp_i","rsc":)" + nines + "}]}",
                              "200 OK", "Content-Type: application/json\r\n"))},
       "ADDR answers neither the classic, the JSON nor the AirBase interface: Get "
       "\"http://ADDR/common/basic_info\": 404 Not Found; not a JSON reply: number overflow "
       "parsing '" +
           cut + "'; parse error on line 1, column 2: bare \" in non-quoted-field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* output : {"text", "json"}) {
      SCOPED_TRACE(output);
      FakePeer peer(c.steps);
      e2e::TempDir dir;
      auto run = RunBrisko({"status", "-q", "-o", output, "--address", peer.Address()}, dir);
      EXPECT_EQ(run.result.exit_code, 1);
      std::string error = c.error;
      for (size_t at; (at = error.find("ADDR")) != std::string::npos;) {
        error.replace(at, 4, peer.Address());
      }
      if (std::string_view(output) == "text") {
        EXPECT_EQ(run.result.err, e2e::ErrorLine(error));
      } else {
        EXPECT_EQ(nlohmann::json::parse(run.result.out)["error"], error);
      }
    }
  }
}

// The whole request has one time limit (10 s): a peer that never answers, or
// dribbles its reply byte by byte, runs into it as a whole, however steadily
// the bytes come. The cases run side by side, so that they wait 10 s in all.
TEST(UnitFaults, AReplyThatTakesTooLongRunsIntoTheRequestsTimeLimit) {
  const std::string reply =
      HttpReply("ret=OK,type=aircon,ver=1_2_54,rev=1A2B3C,name=%4c%69%76" + std::string(200, ' '));
  struct Case {
    const char* name;
    Step step;
  };
  const Case cases[] = {
      {"never answers", Step::Hang()},
      {"stops half-way", Step::ReplyAndHang(reply.substr(0, 40))},
      {"one byte every 60 ms", Step::Reply(reply).Slowly(60ms)},
  };
  constexpr std::size_t kCases = std::size(cases);
  std::vector<std::unique_ptr<FakePeer>> peers;
  for (const Case& c : cases)
    peers.push_back(std::make_unique<FakePeer>(std::vector<Step>{c.step}));
  std::vector<e2e::TempDir> dirs(kCases);
  std::vector<faults::Run> runs(kCases);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < kCases; ++i) {
    threads.emplace_back([&, i] {
      runs[i] = RunBrisko({"status", "--quiet", "--address", peers[i]->Address()}, dirs[i]);
    });
  }
  for (auto& thread : threads) thread.join();
  for (std::size_t i = 0; i < kCases; ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(runs[i].result.exit_code, 1);
    EXPECT_EQ(runs[i].result.out, "");
    EXPECT_EQ(runs[i].result.err, getFailed(peers[i]->Address(), "timed out after 10s"));
    EXPECT_LT(peers[i]->BytesSent(), reply.size());
    EXPECT_GE(runs[i].took, 10s);
  }
}

// Units found by discovery on the test's own link: the first hangs, the
// second is still read once the first's time limit has fired.
TEST(UnitFaults, AHangingUnitDoesNotKeepTheNextFromBeingRead) {
  support::PeerLink lan("fz0", "10.213.70.1/24", {"10.213.70.11/24", "10.213.70.12/24"});
  const auto& units = lan.Hosts();
  e2e::Sim hanging(e2e::FixedUnit({"--fault", "*=hang"}), lan.Launcher(), units[0] + ":80");
  e2e::Sim healthy(e2e::FixedUnit(), lan.Launcher(), units[1] + ":80");
  support::UdpAnswerer answers(lan, {"ret=OK,type=aircon,name=%75%6e%69%74"});
  e2e::TempDir dir;

  auto run = RunBrisko({"status", "--quiet"}, dir);
  EXPECT_EQ(run.result.exit_code, 1);
  EXPECT_EQ(run.result.out, e2e::FixedUnitBlock(units[1]));
  EXPECT_EQ(run.result.err, getFailed(units[0], "timed out after 10s"));
  EXPECT_GE(answers.Requests().size(), 1u);
}

// Replies framed by the end of the connection rather than by a length are
// read whole: HTTP/1.0, and HTTP/1.1 without Content-Length.
TEST(UnitFaults, RepliesEndedByClosingTheConnectionAreReadWhole) {
  const std::string bodies[][2] = {
      {"/common/basic_info",
       "ret=OK,type=aircon,ver=1_14_88,rev=4F2A9C1,name=%4c%69%76%69%6e%67"
       "%20%72%6f%6f%6d"},
      {"/aircon/get_control_info", "ret=OK,pow=1,mode=3,stemp=24.0,shum=0,f_rate=A,f_dir=0"},
      {"/aircon/get_sensor_info", e2e::kSensorReply},
      {"/aircon/get_day_power_ex", e2e::kPowerReply},
  };
  for (const char* head :
       {"HTTP/1.0 200 OK\r\n\r\n", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n",
        "HTTP/1.1 200 OK\r\n\r\n"}) {
    SCOPED_TRACE(head);
    FakePeer peer([&](const std::string& request) {
      std::string target = support::RequestTarget(request);
      for (const auto& [path, body] : bodies) {
        if (target == path) return Step::ReplyAndClose(head + body);
      }
      return Step::Close();
    });
    e2e::TempDir dir;
    auto run = RunBrisko({"status", "--quiet", "--address", peer.Address()}, dir);
    EXPECT_EQ(run.result.exit_code, 0);
    EXPECT_EQ(run.result.err, "");
    EXPECT_EQ(run.result.out, e2e::FixedUnitBlock(peer.Address()));
    EXPECT_EQ(peer.Connections(), 4u);
  }
}

// A name that resolves nowhere, with a name service of the run's own: the
// hosts file, then DNS at loopback of the test's namespace, where nothing
// listens, a server says there is no such name, or one never answers.
TEST(UnitFaults, ANameThatDoesNotResolveIsOneErrorLine) {
  e2e::TempDir dir;
  std::string resolv =
      dir.Write("resolv.conf", "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n");
  std::string nsswitch = dir.Write("nsswitch.conf", "hosts: files dns\n");
  std::string hosts = dir.Write("hosts", "127.0.0.1 localhost\n");
  const std::vector<std::string> ownNames = {
      "/usr/bin/unshare",
      "--mount",
      "--",
      "/bin/sh",
      "-c",
      "mount --bind \"$1\" /etc/resolv.conf && mount --bind \"$2\" /etc/nsswitch.conf && "
      "mount --bind \"$3\" /etc/hosts && shift 3 && exec \"$@\"",
      "own-names",
      resolv,
      nsswitch,
      hosts};

  struct Case {
    const char* name;
    std::optional<NameServer::Answer> server;
    std::string cause;
  };
  const Case cases[] = {
      {"no name server", std::nullopt, "temporary failure in name resolution"},
      {"no such name", NameServer::Answer::kNoSuchName, "no such host"},
      {"a server that never answers", NameServer::Answer::kNever, "timed out after 10s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<NameServer> server;
    if (c.server) server.emplace(*c.server);
    auto run =
        RunBrisko({"status", "--quiet", "--address", "nosuch.invalid:8080"}, dir, 40s, ownNames);
    EXPECT_EQ(run.result.exit_code, 1);
    EXPECT_EQ(run.result.out, "");
    EXPECT_EQ(run.result.err, getFailed("nosuch.invalid:8080", c.cause));
    if (server) {
      EXPECT_GE(server->Questions(), 1u);
    }
  }
}

}  // namespace
}  // namespace faults
