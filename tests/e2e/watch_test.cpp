// status --watch against simulated units on loopback, with the test-only
// short duration (BRISKO_TEST_WATCH_FLOOR): rounds keep coming, start to
// start a duration apart, a failed round or discovery does not end them, a
// signal between or during them ends the watch with whole blocks and lines
// only, memory stays flat over many rounds, a unit that leaves is let go
// (on a test network of its own), and a unit that forgot brisko or changed
// its interface is found again.
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/fake_units.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/e2e/units.hpp"
#include "tests/support/peer_link.hpp"
#include "tests/support/process.hpp"
#include "tests/support/udp.hpp"

namespace e2e {
namespace {

using std::chrono::milliseconds;
using Words = std::vector<std::string>;

// brisko in the background, its watch allowed down to a millisecond; under
// AddressSanitizer without the quarantine, which would hold freed memory
// and so hide whether the program's own stays flat. program runs brisko
// with args, or is brisko itself. The state folder is the test's own.
std::unique_ptr<support::Background> watching(const Words& args, const TempDir& dir,
                                              Words program = {support::BriskoPath()}) {
  support::ProcessOptions options;
  options.argv = {"/usr/bin/env", "BRISKO_TEST_WATCH_FLOOR=1ms",
                  "ASAN_OPTIONS=quarantine_size_mb=0:thread_local_quarantine_size_kb=0",
                  "XDG_STATE_HOME=" + (dir.path() / "state").string()};
  options.argv.insert(options.argv.end(), program.begin(), program.end());
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.cwd = dir.path().string();
  return std::make_unique<support::Background>(options);
}

long rssKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string word;
  while (status >> word) {
    if (word == "VmRSS:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
  }
  return -1;
}

TEST(Watch, RoundsComeUntilASignalEndsTheWatch) {
  TempDir dir;
  Sim sim(FixedUnit());
  auto brisko =
      watching({"-q", "-o", "json", "status", "--watch", "20ms", "-a", sim.address()}, dir);
  std::vector<std::string> times;
  for (int round = 0; round < 5; ++round) {
    std::string line = brisko->ReadLine();
    ASSERT_FALSE(line.empty()) << "round " << round;
    auto object = nlohmann::json::parse(line);
    EXPECT_EQ(object["name"], "Living room");
    times.push_back(object["time"]);
  }
  brisko->Signal(SIGTERM);
  auto r = brisko->Wait();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  // RFC 3339 in UTC, in the order the rounds came.
  for (size_t i = 1; i < times.size(); ++i) EXPECT_LT(times[i - 1], times[i]);
  EXPECT_EQ(times[0].size(), std::string("2026-11-01T12:34:56.789Z").size());
}

// The milliseconds since the epoch of a JSON object's time,
// "2026-11-01T12:34:56.789Z".
long long millisecondsOf(const std::string& time) {
  tm utc{};
  const char* rest = strptime(time.c_str(), "%Y-%m-%dT%H:%M:%S", &utc);
  if (rest == nullptr || *rest != '.') return -1;
  return static_cast<long long>(timegm(&utc)) * 1000 + std::stoll(rest + 1);
}

// Rounds start a watch's duration apart, however long each one takes:
// against a unit that holds one reply a while, the rounds' objects (each
// made once the round's reads are done) are the duration apart on average,
// not the duration and the reads, nor the reads alone. The times are the
// tool's own, so the test's schedule does not count.
TEST(Watch, RoundsStartTheDurationApartHoweverLongTheyTake) {
  constexpr long long kEvery = 300;
  constexpr long long kHeld = 150;
  TempDir dir;
  Sim sim(FixedUnit({"--fault", "/aircon/get_sensor_info=delay=" + std::to_string(kHeld)}));
  auto brisko = watching(
      {"-q", "-o", "json", "status", "--watch", std::to_string(kEvery) + "ms", "-a", sim.address()},
      dir);
  std::vector<long long> times;
  for (int round = 0; round < 6; ++round) {
    std::string line = brisko->ReadLine();
    ASSERT_FALSE(line.empty()) << "round " << round;
    times.push_back(millisecondsOf(nlohmann::json::parse(line)["time"]));
    ASSERT_GT(times.back(), 0) << line;
  }
  brisko->Signal(SIGTERM);
  EXPECT_EQ(brisko->Wait().exit_code, 0);
  // The reads of one round against another vary; over five rounds they
  // matter a fifth as much.
  long long apart = (times.back() - times.front()) / static_cast<long long>(times.size() - 1);
  EXPECT_GT(apart, kEvery - kHeld / 2) << "rounds did not wait for the duration";
  EXPECT_LT(apart, kEvery + kHeld / 2) << "rounds waited the duration after the reads";
}

// A failed round is its error line, and the watch goes on.
TEST(Watch, AFailedRoundDoesNotEndIt) {
  TempDir dir;
  Sim sim(FixedUnit({"--fault", "/aircon/get_sensor_info=body=ret=NG"}));
  auto brisko =
      watching({"-q", "-o", "json", "status", "--watch", "10ms", "-a", sim.address()}, dir);
  for (int round = 0; round < 3; ++round) {
    std::string line = brisko->ReadLine();
    ASSERT_FALSE(line.empty()) << "round " << round;
    EXPECT_TRUE(nlohmann::json::parse(line).contains("error")) << line;
  }
  brisko->Signal(SIGINT);
  auto r = brisko->Wait();
  EXPECT_EQ(r.exit_code, 0);
}

// A round whose discovery fails is one error line (and the warning that no
// unit answered), and the watch goes on to the next: here every round's
// fails, as another program holds the discovery port of brisko's network.
TEST(Watch, ARoundWhoseDiscoveryFailsIsOneErrorLineAndTheWatchGoesOn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a network namespace";
  TempDir dir;
  int taken = -1;
  std::unique_ptr<support::Background> brisko;
  // Its standard error into its standard output, to read the lines in turn.
  support::RunInNewNamespace([&] {
    taken = support::BoundUdp("0.0.0.0", 30000);
    brisko = watching({"-q", "status", "--watch", "20ms"}, dir,
                      {"/bin/sh", "-c", "exec \"$@\" 2>&1", "sh", support::BriskoPath()});
  });
  ASSERT_TRUE(brisko);
  const std::string failed =
      ErrorLine("Discover Error: bind 0.0.0.0:30000: address already in use");
  const std::string none = WarnLine("No unit answered discovery.");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(brisko->ReadLine() + "\n", failed);
    EXPECT_EQ(brisko->ReadLine() + "\n", none);
  }
  brisko->Signal(SIGINT);
  auto r = brisko->Wait();
  close(taken);
  EXPECT_EQ(r.exit_code, 0);
  // Rounds that came before the signal, one error each; the signal may end
  // the last between its two lines.
  std::string rest = r.out;
  while (rest.starts_with(failed + none)) rest.erase(0, failed.size() + none.size());
  EXPECT_TRUE(rest.empty() || rest == failed) << rest;
}

std::string addressOf(const std::string& line) {
  if (line.empty()) return "(no line)";
  return nlohmann::json::parse(line)["address"];
}

// A unit that no longer answers discovery leaves the watch: at the end of
// the first round without it its handle goes, and with it the connection
// kept for the next round. Back again, it is read as a new unit, on a
// connection of its own.
TEST(Watch, AUnitThatLeavesIsDroppedWithItsConnection) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to build the test network's namespaces";
  FakeUnits units(2, [](int, const std::string& target) { return FakeUnits::Answer(target); });
  auto brisko = units.Start({"/usr/bin/env", "BRISKO_TEST_WATCH_FLOOR=1ms", support::BriskoPath(),
                             "-q", "-o", "json", "status", "--watch", "1ms"});
  std::set<std::string> first = {addressOf(brisko->ReadLine()), addressOf(brisko->ReadLine())};
  ASSERT_EQ(first, (std::set<std::string>{units.Address(1), units.Address(2)}));
  // Still in the first round, which waits a while for further answers.
  units.AnswerDiscovery({1});
  EXPECT_EQ(addressOf(brisko->ReadLine()), units.Address(1));
  EXPECT_TRUE(units.Peer(2).WaitForClosed(1)) << "the unit that left kept its connection";

  units.AnswerDiscovery({1, 2});
  std::string back;
  for (int line = 0; line < 8 && back != units.Address(2); ++line) {
    back = addressOf(brisko->ReadLine());
  }
  EXPECT_EQ(back, units.Address(2));
  EXPECT_EQ(units.Peer(2).Connections(), 2u);
  EXPECT_EQ(units.Peer(1).Connections(), 1u);
  brisko->Signal(SIGTERM);
  EXPECT_EQ(brisko->Wait().exit_code, 0);
}

// SIGTERM at times spread over the rounds: while brisko waits for the next
// round, while it waits on a slow unit, and as it writes. What stdout holds
// is whole blocks and the watcher's line, never a part of one.
TEST(Watch, ASignalBetweenOrDuringRoundsLeavesNoTornOutput) {
  TempDir dir;
  Sim sim(FixedUnit({"--fault", "/aircon/get_sensor_info=delay=15"}));
  const std::string block = FixedUnitBlock(sim.address());
  const std::string terminated = InfoLine("Terminated via Signal. Shutting down...");
  for (int wait : {0, 3, 8, 14, 21, 30, 47, 62, 75, 90}) {
    SCOPED_TRACE("after " + std::to_string(wait) + " ms");
    auto brisko = watching({"status", "--watch", "25ms", "-a", sim.address()}, dir);
    // The intro and the first round's block: the watcher is in place.
    std::string first;
    for (int line = 0; line < 2 + 17; ++line) first += brisko->ReadLine() + "\n";
    ASSERT_EQ(first, Intro() + block);
    std::this_thread::sleep_for(milliseconds(wait));
    brisko->Signal(SIGTERM);
    auto r = brisko->Wait();
    EXPECT_EQ(r.exit_code, 0);
    std::string out = r.out;
    ASSERT_TRUE(out.ends_with(terminated)) << out;
    out.erase(out.size() - terminated.size());
    while (out.starts_with(block)) out.erase(0, block.size());
    EXPECT_EQ(out, "");
  }
}

// Memory stays flat: the resident set after many rounds is within a small
// bound of the resident set after a few. Each round makes and drops a
// network, a report and the unit's records.
TEST(Watch, MemoryStaysFlatOverManyRounds) {
  TempDir dir;
  // A simulator that logs nothing, so that no pipe fills over the rounds.
  support::ProcessOptions quiet;
  quiet.argv = {support::SimPath(), "--listen", "127.0.0.1:0", "--seed", "7"};
  for (const std::string& option : FixedUnit()) quiet.argv.push_back(option);
  support::Background sim(quiet);
  std::string listening = sim.ReadLine();
  ASSERT_TRUE(listening.starts_with("listening on ")) << listening;
  std::string address = listening.substr(std::string("listening on ").size());

  auto brisko = watching({"-q", "-o", "json", "status", "--watch", "1ms", "-a", address}, dir);
  auto rounds = [&](int n) {
    for (int i = 0; i < n; ++i) {
      if (brisko->ReadLine().empty()) return false;
    }
    return true;
  };
  constexpr long kBoundKib = 1024;
  ASSERT_TRUE(rounds(200));
  long early = rssKib(brisko->pid());
  ASSERT_TRUE(rounds(3000));
  long late = rssKib(brisko->pid());
  brisko->Signal(SIGTERM);
  EXPECT_EQ(brisko->Wait().exit_code, 0);
  ASSERT_GT(early, 0);
  EXPECT_LE(late - early, kBoundKib)
      << "after 200 rounds " << early << " KiB, after 3200 " << late << " KiB";
}

size_t countWith(const std::vector<std::string>& lines, std::string_view part) {
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find(part) != std::string::npos;
  }));
}

// An adapter that is reset forgets the terminals it registered: the next
// round registers again, and no round fails for it.
TEST(Watch, ASecureUnitThatForgotTheUuidIsRegisteredAgain) {
  TempDir dir;
  const std::string key = "8203917461530";
  Sim unit({"--protocol", "secure", "--key", key});
  auto brisko = watching(
      {"-q", "-o", "json", "status", "--watch", "20ms", "-a", unit.address(), "--key", key}, dir);
  std::string first = brisko->ReadLine();
  ASSERT_EQ(nlohmann::json::parse(first).value("name", ""), "Living room") << first;
  ASSERT_EQ(kill(unit.pid(), SIGUSR1), 0);
  ASSERT_TRUE(unit.AwaitRequest("reset: forgot 1 terminals"));
  for (int round = 0; round < 4; ++round) {
    std::string line = brisko->ReadLine();
    ASSERT_FALSE(line.empty()) << "round " << round;
    EXPECT_FALSE(nlohmann::json::parse(line).contains("error")) << line;
  }
  brisko->Signal(SIGTERM);
  EXPECT_EQ(brisko->Wait().exit_code, 0);
  EXPECT_EQ(countWith(unit.Log(), "register_terminal"), 2u);
}

// A round's kind, "" for none (an error's).
std::string kindOf(const std::string& line) {
  auto kind = nlohmann::json::parse(line)["kind"];
  return kind.is_string() ? kind.get<std::string>() : "";
}

// A unit given by --address whose adapter was updated to the JSON firmware
// answers 404 on the classic paths: the next round finds its kind anew.
TEST(Watch, AUnitThatChangedItsInterfaceIsProbedAgain) {
  TempDir dir;
  auto classic = std::make_unique<Sim>(FixedUnit());
  const std::string address = classic->address();
  auto brisko = watching({"-q", "-o", "json", "status", "--watch", "20ms", "-a", address}, dir);
  std::string first = brisko->ReadLine();
  ASSERT_EQ(kindOf(first), "classic") << first;
  classic.reset();
  Sim json({"--protocol", "dsiot"}, {}, address);
  // Rounds in flight while no unit listened fail on the connection
  // (refused, or the old one closed); after them, one round meets the 404
  // and the next reads the JSON unit.
  std::vector<std::string> after;
  for (int round = 0; round < 8; ++round) {
    std::string line = brisko->ReadLine();
    ASSERT_FALSE(line.empty()) << "round " << round;
    bool connectionFailed = line.find("\"error\"") != std::string::npos &&
                            line.find("404 Not Found") == std::string::npos;
    if (connectionFailed) continue;
    after.push_back(line);
    if (kindOf(line) == "dsiot") break;
  }
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(kindOf(after.back()), "dsiot") << after.back();
  EXPECT_LE(after.size(), 2u) << after.front();
  brisko->Signal(SIGTERM);
  EXPECT_EQ(brisko->Wait().exit_code, 0);
}

TEST(Watch, TheDurationIsCheckedBeforeAnyUnitIsAsked) {
  struct Case {
    Words args;
    std::string error;
  };
  const Case cases[] = {
      {{"status", "--watch", "4s"}, R"(invalid argument "4s" for "--watch" flag: at least 5s)"},
      {{"status", "--watch", "4999ms"},
       R"(invalid argument "4999ms" for "--watch" flag: at least 5s)"},
      {{"status", "--watch", "30"},
       R"(invalid argument "30" for "--watch" flag: not a duration such as 30s, 5m or 1h30m)"},
      {{"status", "--watch=-5s"},
       R"(invalid argument "-5s" for "--watch" flag: not a duration such as 30s, 5m or 1h30m)"},
      {{"status", "--watch", "9000h"},
       R"(invalid argument "9000h" for "--watch" flag: at most 8760h)"},
      {{"on", "--watch", "5s"}, "unknown flag: --watch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[2 % c.args.size()]);
    TempDir dir;
    Sim sim(FixedUnit());
    Words args = c.args;
    args.insert(args.end(), {"-a", sim.address()});
    auto r = Brisko(args, dir);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("Error: " + c.error + "\nUsage:\n")) << r.err;
    EXPECT_TRUE(sim.Requests().empty());
  }
}

}  // namespace
}  // namespace e2e
