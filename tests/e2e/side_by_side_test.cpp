#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/fake_units.hpp"
#include "tests/e2e/harness.hpp"

namespace e2e {
namespace {

const std::vector<std::string> kReads = {"/common/basic_info", "/aircon/get_control_info",
                                         "/aircon/get_sensor_info", "/aircon/get_day_power_ex"};
// What a switch reads before it writes.
const std::vector<std::string> kSwitchReads = {"/common/basic_info", "/aircon/get_control_info"};

std::string blockOf(const std::string& address) {
  return "Current " + address +
         ":\n"
         "Name: Living\nType: aircon\nFirmware Version: 1.2.54\nRevision: 203DE8C\n"
         "Power: On\nMode: Cool\nSet temperature: 24.0\nSet humidity: 0\nFan speed: Auto\n"
         "Fan louvre: Stopped\nInside temperature: 23.5\nInside humidity: 45\n"
         "Outside temperature: 12.0\nPower consumption cooling: 0.0 kWh\n"
         "Power consumption heating: 0.0 kWh\n\n";
}

std::string pathOf(const std::string& target) { return target.substr(0, target.find('?')); }

// The lines of text, each with its line feed.
std::multiset<std::string> linesOf(const std::string& text) {
  std::multiset<std::string> lines;
  for (size_t start = 0, nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.insert(text.substr(start, nl + 1 - start));
  }
  return lines;
}

// The requests each unit received, in order.
std::vector<std::vector<std::string>> requestsByUnit(const FakeUnits& units, int count) {
  std::vector<std::vector<std::string>> requests(size_t(count) + 1);
  for (const auto& e : units.Events()) {
    if (!e.answer) requests[size_t(e.unit)].push_back(pathOf(e.target));
  }
  return requests;
}

// Holds callers until `count` of them have come, at most for a bound.
class Gate {
 public:
  explicit Gate(int count) : count_(count) {}
  bool Pass() {
    std::unique_lock lock(mu_);
    ++arrived_;
    opened_.notify_all();
    return opened_.wait_for(lock, std::chrono::seconds(10), [this] { return arrived_ >= count_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable opened_;
  int count_;
  int arrived_ = 0;
};

// Work that a unit's answer starts on a thread of its own, once, and that
// the test waits for.
class Later {
 public:
  ~Later() { Join(); }
  void Start(std::function<void()> work) {
    std::lock_guard lock(mu_);
    if (!thread_.joinable()) thread_ = std::thread(std::move(work));
  }
  void Join() {
    std::lock_guard lock(mu_);
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::mutex mu_;
  std::thread thread_;
};

class SideBySideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to build the test network's namespaces";
  }
};

// Each unit holds its first answer until all three units have been asked:
// read one after another, the first would wait in vain.
TEST_F(SideBySideTest, ThreeSlowUnitsAreReadSideBySideEachOverOneConnection) {
  Gate allAsked(3);
  FakeUnits units(3, [&](int, const std::string& target) {
    if (pathOf(target) == "/common/basic_info") allAsked.Pass();
    return FakeUnits::Answer(target);
  });
  auto r = units.Brisko({"status", "-q"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  std::string expected;
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NE(r.out.find(blockOf(units.Address(k))), std::string::npos) << k << "\n" << r.out;
    expected += blockOf(units.Address(k));
  }
  EXPECT_EQ(r.out.size(), expected.size()) << r.out;

  auto events = units.Events();
  auto firstAnswer =
      std::find_if(events.begin(), events.end(), [](const UnitEvent& e) { return e.answer; });
  std::set<int> askedBefore;
  for (auto e = events.begin(); e != firstAnswer; ++e) askedBefore.insert(e->unit);
  EXPECT_EQ(askedBefore, (std::set<int>{1, 2, 3}));

  auto requests = requestsByUnit(units, 3);
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(requests[size_t(k)], kReads);
    EXPECT_EQ(units.Peer(k).Connections(), 1u);
    EXPECT_EQ(units.Peer(k).MaxOpenAtOnce(), 1u);
  }
}

// Unit 2 answers discovery only once unit 1 has been asked for its
// identity: it is found only if reading began while discovery still waited
// for answers.
TEST_F(SideBySideTest, AUnitIsReadWhileDiscoveryGoesOn) {
  // Set once the units exist; read on a unit's thread, so atomic.
  std::atomic<FakeUnits*> self = nullptr;
  std::once_flag announced;
  FakeUnits units(
      2,
      [&](int unit, const std::string& target) {
        if (unit == 1) std::call_once(announced, [&] { self.load()->Announce(2); });
        return FakeUnits::Answer(target);
      },
      /*silent=*/1);
  self = &units;
  auto r = units.Brisko({"status", "-q"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(linesOf(r.out), linesOf(blockOf(units.Address(1)) + blockOf(units.Address(2))));
}

// A unit whose control settings cannot be read is not switched; a refused
// write is an error of its own, and the units under way are still
// switched. Each failure is one whole line naming its unit, the switching
// lines name the units switched, and the run ends with status 1.
TEST_F(SideBySideTest, FailuresAmongUnitsBeingSwitched) {
  FakeUnits units(3, [](int unit, const std::string& target) {
    std::string path = pathOf(target);
    if (unit == 1 && path == "/aircon/get_control_info") {
      return support::Step::Reply(support::HttpReply("ret=NG"));
    }
    if (unit == 2 && path == "/aircon/set_control_info") {
      return support::Step::Reply(support::HttpReply("ret=PARAM NG"));
    }
    return FakeUnits::Answer(target);
  });
  auto r = units.Brisko({"off", "-q"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(linesOf(r.err),
            (std::multiset<std::string>{
                ErrorLine(units.Address(1) + ": device returned error ret=NG"),
                ErrorLine(units.Address(2) + ": device returned error ret=PARAM NG"),
            }))
      << r.err;
  EXPECT_EQ(r.out, "Switching " + units.Address(3) + " off\n");

  auto requests = requestsByUnit(units, 3);
  EXPECT_EQ(requests[1], kSwitchReads);
  for (int k : {2, 3}) {
    std::vector<std::string> expected = kSwitchReads;
    expected.push_back("/aircon/set_control_info");
    EXPECT_EQ(requests[size_t(k)], expected) << k;
  }
}

// Unit 1 fails at `path` with `reply`; unit 2 answers discovery only once
// unit 1's connection has closed, which unit 1's turn does after the failure.
// Runs `brisko off` and gives what it printed and the units' requests.
struct AfterAFailure {
  support::ProcessResult run;
  std::vector<std::vector<std::string>> requests;
  std::string unit1, unit2;
};

AfterAFailure offWithALateUnit(const std::string& path, const std::string& reply) {
  std::atomic<FakeUnits*> self = nullptr;
  Later announcer;
  FakeUnits units(
      2,
      [&](int unit, const std::string& target) {
        if (unit == 1 && pathOf(target) == path) {
          announcer.Start([&] {
            FakeUnits& all = *self.load();
            if (all.Peer(1).WaitForClosed(1, std::chrono::seconds(10))) all.Announce(2);
          });
          return support::Step::Reply(support::HttpReply(reply));
        }
        return FakeUnits::Answer(target);
      },
      /*silent=*/1);
  self = &units;
  auto run = units.Brisko({"off", "-q"});
  announcer.Join();
  return {run, requestsByUnit(units, 2), units.Address(1), units.Address(2)};
}

// A refused write starts no unit that discovery finds after it.
TEST_F(SideBySideTest, AFailedSwitchStartsNoUnitFoundAfterIt) {
  auto r = offWithALateUnit("/aircon/set_control_info", "ret=PARAM NG");
  EXPECT_EQ(r.run.exit_code, 1);
  EXPECT_EQ(r.run.err, ErrorLine(r.unit1 + ": device returned error ret=PARAM NG"));
  EXPECT_EQ(r.run.out, "");
  EXPECT_TRUE(r.requests[2].empty());
}

// A unit that cannot be read fails only itself: a unit that discovery finds
// after the failure is still read and switched.
TEST_F(SideBySideTest, AFailedReadStopsNoUnitFoundAfterIt) {
  auto r = offWithALateUnit("/aircon/get_control_info", "ret=NG");
  EXPECT_EQ(r.run.exit_code, 1);
  EXPECT_EQ(r.run.err, ErrorLine(r.unit1 + ": device returned error ret=NG"));
  EXPECT_EQ(r.run.out, "Switching " + r.unit2 + " off\n");
  std::vector<std::string> switched = kSwitchReads;
  switched.push_back("/aircon/set_control_info");
  EXPECT_EQ(r.requests[2], switched);
}

}  // namespace
}  // namespace e2e
