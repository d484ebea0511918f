#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "api/discovery/broadcast_addresses.hpp"
#include "api/discovery/sweep_range.hpp"
#include "api/discovery/sweeping_worker.hpp"

namespace daikin {
namespace {

using namespace std::chrono_literals;

const std::string kMalformed = "not an IPv4 network written A.B.C.D/N";
const std::string kNotPrivate =
    "not a private range: only private ranges are swept (10.0.0.0/8, 172.16.0.0/12, "
    "192.168.0.0/16, 100.64.0.0/10, 169.254.0.0/16)";

SweepRange Range(const std::string& text) {
  auto [range, err] = ParseSweepRange(text);
  EXPECT_FALSE(err) << text << ": " << err.Message();
  return range;
}

std::vector<std::string> Dotted(const std::vector<Ipv4Address>& addresses) {
  std::vector<std::string> texts;
  for (const auto& a : addresses) texts.push_back(detail::dottedText(a));
  return texts;
}

TEST(SweepRangeTest, ReadsPrivateNetworksUpToA20) {
  struct Case {
    std::string text;
    std::string range;  // as Text() gives it
    std::uint32_t size;
  };
  const Case cases[] = {
      {"192.168.20.0/24", "192.168.20.0/24", 256},
      {"192.168.20.77/24", "192.168.20.0/24", 256},  // host bits dropped
      {"10.0.0.0/20", "10.0.0.0/20", 4096},
      {"10.255.255.255/32", "10.255.255.255/32", 1},
      {"172.16.0.0/31", "172.16.0.0/31", 2},
      {"172.31.240.0/20", "172.31.240.0/20", 4096},
      {"100.64.0.0/22", "100.64.0.0/22", 1024},
      {"100.127.255.0/24", "100.127.255.0/24", 256},
      {"169.254.10.0/24", "169.254.10.0/24", 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SweepRange range = Range(c.text);
    EXPECT_EQ(range.Text(), c.range);
    EXPECT_EQ(range.Size(), c.size);
  }
}

TEST(SweepRangeTest, RefusesWhatIsNoPrivateNetworkOfAtMost4096Addresses) {
  struct Case {
    std::string text;
    std::string reason;
  };
  const Case cases[] = {
      {"", kMalformed},
      {"192.168.1.0", kMalformed},
      {"192.168.1.0/", kMalformed},
      {"192.168.1/24", kMalformed},
      {"192.168.01.0/24", kMalformed},
      {"192.168.1.0/024", kMalformed},
      {"192.168.1.0/33", kMalformed},
      {"192.168.1.0/+24", kMalformed},
      {"10.0.0.0/-1", kMalformed},
      {"192.168.1.0/24/24", kMalformed},
      {"192.168.256.0/24", kMalformed},
      {" 192.168.1.0/24", kMalformed},
      {"192.168.1.0/24 ", kMalformed},
      {"0x0a.0.0.0/24", kMalformed},
      {"fd00::/120", kMalformed},
      {"8.8.8.0/24", kNotPrivate},
      {"172.32.0.0/24", kNotPrivate},
      {"172.15.255.0/24", kNotPrivate},
      {"100.128.0.0/24", kNotPrivate},
      {"192.169.0.0/24", kNotPrivate},
      {"127.0.0.0/24", kNotPrivate},
      {"224.0.0.0/24", kNotPrivate},
      {"0.0.0.0/0", kNotPrivate},
      // Private at its start, but not as a whole.
      {"192.168.0.0/15", kNotPrivate},
      {"10.0.0.0/19", "a /19 holds 8192 addresses: a range holds at most 4096 (a /20)"},
      {"10.0.0.0/8", "a /8 holds 16777216 addresses: a range holds at most 4096 (a /20)"},
      {"192.168.0.0/16", "a /16 holds 65536 addresses: a range holds at most 4096 (a /20)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto [range, err] = ParseSweepRange(c.text);
    EXPECT_EQ(err.Message(), c.reason);
  }
}

TEST(SweepRangeTest, CountsOverlapsOnceAgainstTheTotal) {
  struct Case {
    std::vector<std::string> ranges;
    std::size_t addresses;
  };
  const Case cases[] = {
      {{}, 0},
      {{"10.0.0.0/24"}, 256},
      {{"10.0.0.0/24", "10.0.0.0/24"}, 256},
      {{"10.0.0.0/24", "10.0.0.128/25", "10.0.0.7/32"}, 256},
      {{"10.0.0.128/25", "10.0.0.0/23"}, 512},
      {{"10.0.0.0/24", "10.0.0.0/23"}, 512},
      {{"10.0.0.0/24", "10.0.1.0/24", "192.168.1.5/32"}, 513},
      {{"10.0.0.0/20", "10.0.15.255/32"}, 4096},
      {{"10.0.0.0/20", "10.0.16.0/32"}, 4097},
      {{"10.0.0.0/20", "192.168.0.0/20"}, 8192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.ranges));
    std::vector<SweepRange> ranges;
    for (const auto& text : c.ranges) ranges.push_back(Range(text));
    EXPECT_EQ(AddressesIn(ranges), c.addresses);
    std::string want = c.addresses <= kMaxSweptAddresses
                           ? ""
                           : "the ranges hold " + std::to_string(c.addresses) +
                                 " addresses together: at most 4096 are swept in all";
    EXPECT_EQ(CheckSweepRanges(ranges).Message(), want);
  }
}

// A range made by hand is checked as one read from text.
TEST(SweepRangeTest, ChecksRangesMadeWithoutTheReader) {
  SweepRange wide{.network = {10, 0, 0, 0}, .prefixLength = 16};
  EXPECT_EQ(CheckSweepRanges(std::vector{wide}).Message(),
            "10.0.0.0/16: a /16 holds 65536 addresses: a range holds at most 4096 (a /20)");
  SweepRange open{.network = {8, 8, 8, 0}, .prefixLength = 24};
  EXPECT_EQ(CheckSweepRanges(std::vector{Range("10.0.0.0/24"), open}).Message(),
            "8.8.8.0/24: " + kNotPrivate);
}

TEST(SweepRangeTest, SweepsEveryHostOnceInTheOrderGiven) {
  struct Case {
    std::vector<std::string> ranges;
    std::vector<std::string> swept;
  };
  const Case cases[] = {
      {{"10.0.0.0/30"}, {"10.0.0.1", "10.0.0.2"}},
      // Both ends of a /31 are hosts, and a /32 is one.
      {{"10.0.0.0/31"}, {"10.0.0.0", "10.0.0.1"}},
      {{"10.0.0.9/32"}, {"10.0.0.9"}},
      {{"10.0.0.8/29", "10.0.0.0/30"},
       {"10.0.0.9", "10.0.0.10", "10.0.0.11", "10.0.0.12", "10.0.0.13", "10.0.0.14", "10.0.0.1",
        "10.0.0.2"}},
      // The network address of one range is a host of a larger one.
      {{"10.0.0.4/30", "10.0.0.0/29", "10.0.0.5/32"},
       {"10.0.0.5", "10.0.0.6", "10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.ranges));
    std::vector<SweepRange> ranges;
    for (const auto& text : c.ranges) ranges.push_back(Range(text));
    EXPECT_EQ(Dotted(detail::sweptAddresses(ranges)), c.swept);
  }
  EXPECT_EQ(detail::sweptAddresses(std::vector{Range("172.20.16.0/20")}).size(), 4094u);
}

// The pacer on a clock of the test's own: datagrams go as soon as it lets
// them, while the loop that sends them is held up now and then.
TEST(SweepPacerTest, NeverMoreThan10000InAnySecondNorMoreThanABurstAtOnce) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start{};
  detail::SweepPacer pacer(start);
  std::vector<Clock::time_point> sent;
  Clock::time_point now = start;
  for (int i = 0; i < 60'000; ++i) {
    // Held up for 0.3 s every 15,000 datagrams (1.5 s), otherwise on time.
    if (i % 15'000 == 14'999) now += 300ms;
    now = std::max(now, pacer.Due(now));
    pacer.Sent();
    sent.push_back(now);
  }
  std::size_t most = 0;
  std::size_t burst = 0;
  std::deque<Clock::time_point> window;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    window.push_back(sent[i]);
    while (window.front() <= sent[i] - 1s) window.pop_front();
    most = std::max(most, window.size());
    std::size_t same = 1;
    while (same <= i && sent[i - same] == sent[i]) ++same;
    burst = std::max(burst, same);
  }
  EXPECT_LE(most, 10'000u);
  EXPECT_GE(most, 9'900u);  // and not much slower
  EXPECT_EQ(burst, std::size_t{detail::kSweepBurst});
  // On time, the datagrams go one spacing apart.
  EXPECT_EQ(sent[1] - sent[0], detail::kSweepSpacing);
}

}  // namespace
}  // namespace daikin
