#include "cmd/brisko/serve/scheduler.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <fmt/format.h>

#include <exception>
#include <set>

#include "api/discovery/net.hpp"
#include "cmd/brisko/output/reading.hpp"
#include "cmd/brisko/run/unit_error.hpp"
#include "cmd/brisko/run/unit_name.hpp"
#include "cmd/brisko/run/verbose_unit.hpp"
#include "pkg/logger/logger.hpp"

namespace serve {
namespace {

namespace asio = boost::asio;

// Energy changes slowly and the units are slow: this year's history is
// read at most this often, not every interval.
constexpr std::chrono::minutes kHistoryEvery{15};

// Where in the interval a unit's reads fall: the same for an address from
// run to run, and spread over the interval for many units.
std::uint64_t phaseOf(std::string_view address) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (char c : address) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

// Whatever ends a coroutine of the service by an exception is a fault of
// its own: it is said, and the service goes on without that coroutine.
void logFault(std::exception_ptr e, std::string_view what) {
  if (!e) return;
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    logger::Error(fmt::format("{} ended: {}", what, ex.what()));
  } catch (...) {
    logger::Error(fmt::format("{} ended", what));
  }
}

}  // namespace

Scheduler::Scheduler(const asio::any_io_executor& executor, ScheduleSettings settings,
                     std::unique_ptr<SecureUnits> secure)
    : executor_(executor),
      settings_(std::move(settings)),
      secure_(std::move(secure)),
      discoveryWake_(executor) {}

void Scheduler::AddSink(ReadingsSink& sink) { sinks_.push_back(&sink); }

void Scheduler::Start() {
  if (!settings_.address.empty()) {
    add(daikin::Daikin(settings_.address), UnitSource::kConfigured, "", false);
  }
  asio::co_spawn(executor_, discoveryTurns(),
                 [](std::exception_ptr e) { logFault(e, "Discovery"); });
}

void Scheduler::Reconfigure(ScheduleSettings settings, std::unique_ptr<SecureUnits> secure) {
  bool addressChanged = settings.address != settings_.address;
  bool intervalChanged = settings.interval != settings_.interval;
  settings_ = std::move(settings);
  // The handles read so far keep the keys they were given, and with them
  // the certificate check: those stay for the service's life.
  retired_.push_back(std::move(secure_));
  secure_ = std::move(secure);
  for (auto& [address, unit] : units_) {
    // With an address there is no discovery: its units leave at once.
    if (addressChanged && (unit->source == UnitSource::kConfigured || !settings_.address.empty())) {
      leave(*unit);
      continue;
    }
    if (intervalChanged) unit->rescheduled = true;
    unit->wake.cancel();
  }
  std::erase_if(units_,
                [](const auto& entry) { return entry.second->leaving && !entry.second->turning; });
  if (addressChanged && !settings_.address.empty() && !units_.contains(settings_.address)) {
    add(daikin::Daikin(settings_.address), UnitSource::kConfigured, "", false);
  }
  for (auto& [address, unit] : units_) {
    if (!unit->turning && !unit->leaving) admit(*unit);
  }
  discoveryWake_.cancel();
}

bool Scheduler::Submit(std::string_view address, UnitWork work) {
  auto it = units_.find(address);
  if (it == units_.end() || !it->second->turning || it->second->leaving) return false;
  it->second->work.push_back(std::move(work));
  it->second->wake.cancel();
  return true;
}

asio::awaitable<void> Scheduler::discoveryTurns() {
  for (;;) {
    if (settings_.address.empty()) co_await discoverOnce();
    discoveryWake_.expires_after(settings_.rediscover);
    boost::system::error_code ec;
    co_await discoveryWake_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }
}

asio::awaitable<void> Scheduler::discoverOnce() {
  auto [network, netErr] =
      daikin::NewNetwork({daikin::DebugOption(settings_.verbose), daikin::AddressOption("")});
  if (netErr) {
    logger::Error(fmt::format("Discover Error: {}", netErr.Message()));
    co_return;
  }
  std::set<std::string, std::less<>> seen;
  network->OnFound = [this, &seen](daikin::Daikin& handle, const daikin::DiscoveryAnswer& answer) {
    seen.insert(handle.Address);
    found(handle, answer);
  };
  discovering_ = true;
  daikin::Error err = co_await network->Discover();
  discovering_ = false;
  ++discoveryRounds_;
  if (err) {
    // Nothing was heard: no unit is the less there for it.
    logger::Error(fmt::format("Discover Error: {}", err.Message()));
    co_return;
  }
  // An address given while discovery ran: its units have left already.
  if (!settings_.address.empty()) co_return;
  std::vector<KnownUnit*> gone;
  for (auto& [address, unit] : units_) {
    if (unit->source != UnitSource::kDiscovered || seen.contains(address)) continue;
    if (++unit->missedDiscoveries >= kMissedDiscoveriesToLeave) gone.push_back(unit.get());
  }
  for (KnownUnit* unit : gone) {
    logger::Infof("{}: left, not found by {} discoveries in a row", unit->handle.Address,
                  kMissedDiscoveriesToLeave);
    leave(*unit);
  }
}

void Scheduler::found(daikin::Daikin& handle, const daikin::DiscoveryAnswer& answer) {
  if (!settings_.address.empty()) return;
  if (auto it = units_.find(handle.Address); it != units_.end()) {
    KnownUnit& known = *it->second;
    known.missedDiscoveries = 0;
    // Found again before its turns ended: it stays.
    if (known.leaving && known.turning) known.leaving = false;
    return;
  }
  // Most answers carry the name: a unit named otherwise is left alone.
  if (!settings_.name.empty() && answer.Name && !SameName(settings_.name, *answer.Name)) {
    if (settings_.verbose) {
      logger::Debugf("{}; left alone",
                     UnitError(handle.Address, OtherName(*answer.Name, settings_.name)));
    }
    return;
  }
  logger::Infof("{}: found by discovery", handle.Address);
  add(std::move(handle), UnitSource::kDiscovered, answer.Mac, answer.Secure);
}

KnownUnit& Scheduler::add(daikin::Daikin handle, UnitSource source, std::string_view mac,
                          bool secure) {
  std::string address = handle.Address;
  // Still leaving, its turns under way: it stays, and they go on.
  if (auto it = units_.find(address); it != units_.end()) {
    it->second->leaving = false;
    it->second->source = source;
    return *it->second;
  }
  auto unit = std::make_unique<KnownUnit>(std::move(handle), source, executor_);
  unit->mac = std::string(mac);
  unit->secure = secure;
  if (settings_.verbose) TellRetries(unit->handle);
  KnownUnit& known = *units_.emplace(std::move(address), std::move(unit)).first->second;
  admit(known);
  return known;
}

// Every unit is read, its key (where it needs one) from the settings; but
// a secure unit that discovery found only when the trust decision lets it
// in: the service never trusts one met for the first time.
void Scheduler::admit(KnownUnit& unit) {
  const std::string& address = unit.handle.Address;
  if (unit.source == UnitSource::kDiscovered && unit.secure) {
    if (auto refused = secure_->RefusalFor(address, unit.mac)) {
      unit.state = UnitState::kUntrusted;
      unit.error = UnitError(address, refused);
      logger::Warnf("{}", unit.error);
      tell(unit);
      return;
    }
  }
  unit.handle.Keys = secure_.get();
  unit.turning = true;
  unit.state = UnitState::kNew;
  unit.error.clear();
  asio::co_spawn(executor_, unitTurns(unit),
                 [address](std::exception_ptr e) { logFault(e, address + ": its reads"); });
}

void Scheduler::leave(KnownUnit& unit) {
  unit.leaving = true;
  unit.work.clear();
  unit.wake.cancel();
  if (!unit.turning) {
    // Told at once; a unit still being read is told once its turns end.
    for (ReadingsSink* sink : sinks_) sink->UnitLeft(unit);
  }
}

void Scheduler::erase(const std::string& address) { units_.erase(address); }

void Scheduler::tell(const KnownUnit& unit) {
  for (ReadingsSink* sink : sinks_) sink->UnitRead(unit);
}

SteadyClock::time_point Scheduler::slotAtOrAfter(const KnownUnit& unit,
                                                 SteadyClock::time_point t) const {
  const auto interval = std::chrono::duration_cast<SteadyClock::duration>(settings_.interval);
  const auto phase = SteadyClock::duration(static_cast<SteadyClock::rep>(
      phaseOf(unit.handle.Address) % static_cast<std::uint64_t>(interval.count())));
  SteadyClock::time_point first = epoch_ + phase;
  if (t <= first) return first;
  auto slots = (t - first + interval - SteadyClock::duration(1)) / interval;
  return first + slots * interval;
}

// The unit's turns: read as soon as it is known, then once in each
// interval at its own place in it, and whatever work waits for it in
// between, each followed by a read. One request at a time: nothing else
// sends to the unit.
asio::awaitable<void> Scheduler::unitTurns(KnownUnit& unit) {
  SteadyClock::time_point due = SteadyClock::now();
  for (;;) {
    if (unit.leaving) break;
    if (!unit.work.empty()) {
      UnitWork work = std::move(unit.work.front());
      unit.work.pop_front();
      daikin::Error err = co_await work.run(unit.handle);
      if (work.done) work.done(err);
      if (work.readAfter) co_await read(unit);
      continue;
    }
    if (unit.rescheduled) {
      unit.rescheduled = false;
      due = slotAtOrAfter(unit, unit.lastStart + settings_.interval);
    }
    SteadyClock::time_point now = SteadyClock::now();
    if (now >= due) {
      bool first = unit.readsOk + unit.readsFailed == 0;
      co_await read(unit);
      // Start to start, on the unit's slots: the first read counts from
      // when it began; a read that overran its slot skips to the next one
      // rather than make up for it.
      due = first ? slotAtOrAfter(unit, unit.lastStart + settings_.interval)
                  : due + settings_.interval;
      if (due < SteadyClock::now()) due = slotAtOrAfter(unit, SteadyClock::now());
      continue;
    }
    unit.wake.expires_at(due);
    boost::system::error_code ec;
    co_await unit.wake.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }
  unit.turning = false;
  // Found again while its last request ran, or replaced: only a unit that
  // still leaves goes.
  for (ReadingsSink* sink : sinks_) sink->UnitLeft(unit);
  erase(unit.handle.Address);
}

// Read apart from the state, as status does, so that a unit whose year
// reply fails is read all the same; between two history reads the handle
// keeps the last one's.
asio::awaitable<void> Scheduler::readThisYear(KnownUnit& unit) {
  const auto now = SteadyClock::now();
  if (unit.lastHistoryRead && now - *unit.lastHistoryRead < kHistoryEvery) co_return;
  unit.lastHistoryRead = now;
  if (auto err = co_await unit.handle.Read({.History = daikin::HistorySpan::kYear})) {
    unit.handle.EnergyHistory.reset();
    logger::Warnf("{} (this year's energy left out)", UnitError(unit.handle.Address, err));
  }
}

asio::awaitable<void> Scheduler::read(KnownUnit& unit) {
  unit.lastStart = SteadyClock::now();
  // Each read is a round, as a watch's: an adapter that was reset and so
  // forgot its terminals is registered again.
  unit.handle.NewRound();
  daikin::Error err = co_await unit.handle.Read(daikin::RecordSet::All());
  const std::string& address = unit.handle.Address;
  if (!err && !settings_.name.empty() && unit.handle.BasicInfo &&
      !SameName(settings_.name, unit.handle.BasicInfo->Name.value)) {
    std::string other = OtherName(unit.handle.BasicInfo->Name.value, settings_.name);
    if (unit.source == UnitSource::kDiscovered) {
      if (settings_.verbose) logger::Debugf("{}; left alone", UnitError(address, other));
      leave(unit);
      co_return;
    }
    err = daikin::Error::New(other);
  }
  if (!err) co_await readThisYear(unit);
  unit.lastDuration = SteadyClock::now() - unit.lastStart;
  if (err) {
    ++unit.readsFailed;
    std::string line = UnitError(address, err);
    // One line when a unit goes down or its failure changes, not one a round.
    if (unit.state != UnitState::kDown || line != unit.error) logger::Error(line);
    unit.state = UnitState::kDown;
    unit.error = std::move(line);
  } else {
    ++unit.readsOk;
    if (unit.state == UnitState::kDown) logger::Infof("{}: read again", address);
    unit.state = UnitState::kUp;
    unit.error.clear();
    // A handle of the kind read, which never sends: the records of the read.
    unit.last = daikin::Daikin(address, daikin::UnitClues{.Kind = unit.handle.Kind()});
    static_cast<daikin::Records&>(unit.last) = static_cast<const daikin::Records&>(unit.handle);
    if (unit.mac.empty() && unit.last.BasicInfo) unit.mac = unit.last.BasicInfo->Mac.value;
    unit.lastRead = SystemClock::now();
    Sample sample{.at = *unit.lastRead, .inside = std::nullopt, .outside = std::nullopt};
    if (unit.last.SensorInfo) {
      sample.inside = Reading(unit.last.SensorInfo->HomeTemperature);
      sample.outside = Reading(unit.last.SensorInfo->OutsideTemperature);
    }
    unit.history.Add(sample);
  }
  tell(unit);
}

}  // namespace serve
