#pragma once

// The service's one scheduler: which units it knows (the one of --address
// or the file, or those discovery finds, run again every so often), and
// each unit's reads on a timer of its own. Everything the service answers
// or publishes comes from what it last read.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/discovery/answer.hpp"
#include "cmd/brisko/run/secure_units.hpp"
#include "cmd/brisko/serve/known_unit.hpp"
#include "cmd/brisko/serve/readings_sink.hpp"

namespace serve {

struct ScheduleSettings {
  // The one unit to read; empty: discovery.
  std::string address;
  // Only the units of this name; empty: every unit.
  std::string name;
  bool verbose = false;
  std::chrono::milliseconds interval = std::chrono::minutes(1);
  std::chrono::milliseconds rediscover = std::chrono::minutes(5);
};

// The known units by address, sorted.
using UnitTable = std::map<std::string, std::unique_ptr<KnownUnit>, std::less<>>;

// A discovered unit missing from this many discovery rounds in a row leaves.
inline constexpr int kMissedDiscoveriesToLeave = 3;

class Scheduler {
 public:
  Scheduler(const boost::asio::any_io_executor& executor, ScheduleSettings settings,
            std::unique_ptr<SecureUnits> secure);
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Sinks are told in the order they were added; each must outlive the
  // scheduler's loop.
  void AddSink(ReadingsSink& sink);

  // Takes the unit of the address at once, or starts discovery; the work
  // goes on on the loop until it stops.
  void Start();

  // Settings read anew (SIGHUP): the units read go on with their handles
  // and the keys they were given; a changed address replaces the
  // configured unit, discovery starts or stops, and units not read for
  // want of trust are tried again with the new keys.
  void Reconfigure(ScheduleSettings settings, std::unique_ptr<SecureUnits> secure);

  // Queues work for the unit in its own turn, after any request under way,
  // and reads it at once after that where the work asks for it; false (nothing queued) for a unit
  // the service does not know or does not read.
  bool Submit(std::string_view address, UnitWork work);

  const UnitTable& Units() const { return units_; }
  std::uint64_t DiscoveryRounds() const { return discoveryRounds_; }
  const ScheduleSettings& Settings() const { return settings_; }

 private:
  boost::asio::awaitable<void> discoveryTurns();
  boost::asio::awaitable<void> discoverOnce();
  boost::asio::awaitable<void> unitTurns(KnownUnit& unit);
  boost::asio::awaitable<void> read(KnownUnit& unit);
  boost::asio::awaitable<void> readThisYear(KnownUnit& unit);
  void found(daikin::Daikin& handle, const daikin::DiscoveryAnswer& answer);
  KnownUnit& add(daikin::Daikin handle, UnitSource source, std::string_view mac, bool secure);
  void admit(KnownUnit& unit);
  void leave(KnownUnit& unit);
  void erase(const std::string& address);
  void tell(const KnownUnit& unit);
  SteadyClock::time_point slotAtOrAfter(const KnownUnit& unit, SteadyClock::time_point t) const;

  boost::asio::any_io_executor executor_;
  ScheduleSettings settings_;
  std::unique_ptr<SecureUnits> secure_;
  // The keys of the settings before each hang-up.
  std::vector<std::unique_ptr<SecureUnits>> retired_;
  std::vector<ReadingsSink*> sinks_;
  UnitTable units_;
  // The time the units' slots are counted from.
  SteadyClock::time_point epoch_ = SteadyClock::now();
  boost::asio::steady_timer discoveryWake_;
  bool discovering_ = false;
  std::uint64_t discoveryRounds_ = 0;
};

}  // namespace serve
