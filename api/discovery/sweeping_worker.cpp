#include "api/discovery/sweeping_worker.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "pkg/logger/logger.hpp"
#include "pkg/text/dotted_quad.hpp"

namespace daikin::detail {
namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

// Listening between sends ends at the next send, not after a quiet spell.
constexpr auto kNoIdleLimit = std::chrono::nanoseconds::max();

// What became of the requests to one address, over every sweep.
struct Sends {
  std::size_t sent = 0;
  std::size_t failed = 0;
  std::optional<Error> firstFailure;
};

struct Tally {
  std::vector<Ipv4Address> addresses;
  std::vector<Sends> sends;  // one per address
};

asio::awaitable<void> waitUntil(Clock::time_point when) {
  asio::steady_timer timer(co_await asio::this_coro::executor, when);
  co_await timer.async_wait(asio::use_awaitable);
}

// One request to every address, paced, then answers for the poll interval.
// Answers are read while the requests go out, so that they do not queue up
// in the socket; if reads keep failing, the requests still go.
asio::awaitable<void> sweep(Poller& poller, Tally& tally) {
  SweepPacer pacer(Clock::now());
  bool reading = true;
  for (std::size_t i = 0; i < tally.addresses.size(); ++i) {
    auto due = pacer.Due(Clock::now());
    if (due >= poller.deadline) co_return;
    if (due > Clock::now()) {
      // A burst's worth at a time: one wake-up per burst, not per datagram.
      auto wake = due + (kSweepBurst - 1) * kSweepSpacing;
      if (reading) {
        reading = co_await listen(poller, kNoIdleLimit, wake);
      } else {
        co_await waitUntil(wake);
      }
      if (Clock::now() >= poller.deadline) co_return;
    }
    pacer.Sent();
    Error err = co_await poller.socket.SendTo(tally.addresses[i], kUnitDiscoveryPort,
                                              kDiscoveryRequest, poller.deadline);
    if (!err) {
      ++tally.sends[i].sent;
      continue;
    }
    Sends& sends = tally.sends[i];
    ++sends.failed;
    if (!sends.firstFailure) sends.firstFailure = std::move(err);
  }
  if (reading) co_await listen(poller, poller.interval, poller.deadline);
}

// The addresses of the units in the table, ascending: discovery keys them
// by their dotted text.
std::vector<std::uint32_t> unitNumbers(const std::unordered_map<std::string, Daikin>& devices) {
  std::vector<std::uint32_t> numbers;
  for (const auto& [address, unit] : devices) {
    if (auto quad = text::ParseDottedQuad(address)) numbers.push_back(numberOf(*quad));
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

// A warning for a range whose requests failed, and with verbose a line per
// range: what went to its hosts, and how many of them the table holds.
void report(const Poller& poller, const std::vector<SweepRange>& ranges, const Tally& tally) {
  std::unordered_map<std::uint32_t, std::size_t> indexOf;
  for (std::size_t i = 0; i < tally.addresses.size(); ++i) {
    indexOf.emplace(numberOf(tally.addresses[i]), i);
  }
  std::vector<std::uint32_t> units = unitNumbers(poller.devices);
  for (const SweepRange& range : ranges) {
    Sends sends;
    for (const Ipv4Address& host : sweptAddresses({&range, 1})) {
      const Sends& of = tally.sends[indexOf.at(numberOf(host))];
      sends.sent += of.sent;
      sends.failed += of.failed;
      if (!sends.firstFailure) sends.firstFailure = of.firstFailure;
    }
    if (sends.failed > 0) {
      logger::Warnf("{}: {} of {} discovery requests not sent; the first: {}", range.Text(),
                    sends.failed, sends.sent + sends.failed, sends.firstFailure.value_or(Error()));
    }
    if (!poller.verbose) continue;
    std::uint32_t first = numberOf(range.network);
    std::uint32_t last = first + (range.Size() - 1);
    auto answered = std::upper_bound(units.begin(), units.end(), last) -
                    std::lower_bound(units.begin(), units.end(), first);
    logger::Debugf("Swept {}: datagrams sent {}, units answered {}", range.Text(), sends.sent,
                   answered);
  }
}

}  // namespace

SweepPacer::Clock::time_point SweepPacer::Due(Clock::time_point now) {
  next_ = std::max(next_, now - (kSweepBurst - 1) * kSweepSpacing);
  return next_;
}

asio::awaitable<void> sweepingWorker(Poller& poller, std::vector<SweepRange> ranges) {
  try {
    // A range given twice is swept and reported once.
    std::unordered_set<std::uint64_t> seen;
    std::erase_if(ranges, [&](const SweepRange& range) {
      return !seen.insert(std::uint64_t{numberOf(range.network)} << 8 |
                          static_cast<std::uint64_t>(range.prefixLength))
                  .second;
    });
    Tally tally;
    tally.addresses = sweptAddresses(ranges);
    tally.sends.resize(tally.addresses.size());
    for (std::int64_t i = 0; i < poller.count && Clock::now() < poller.deadline; ++i) {
      co_await sweep(poller, tally);
    }
    report(poller, ranges, tally);
  } catch (...) {
    // Only allocation can fail here, and nothing may leave a worker.
  }
}

}  // namespace daikin::detail
