#pragma once

// One unit the service knows: the handle it is read through, what its last
// read gave, and what the service keeps of it between reads.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "api/daikin.hpp"
#include "cmd/brisko/serve/history.hpp"

namespace serve {

using SteadyClock = std::chrono::steady_clock;

// How the service came to know a unit: from --address or the file, which
// it keeps whatever discovery says, or from discovery.
enum class UnitSource { kConfigured, kDiscovered };

// What the service can say of a unit now.
enum class UnitState {
  kNew,        // known, not read yet
  kUp,         // its last read succeeded
  kDown,       // its last read failed
  kUntrusted,  // a secure unit the service may not give the key to: never read
};

// Work on a unit between two of its reads, such as a switch: it has the
// unit's one connection to itself, and the unit is read at once after it
// unless it changes nothing there (a read of what the unit can set).
// done gets its error.
struct UnitWork {
  std::function<boost::asio::awaitable<daikin::Error>(daikin::Daikin&)> run;
  std::function<void(const daikin::Error&)> done;
  bool readAfter = true;
};

struct KnownUnit {
  KnownUnit(daikin::Daikin found, UnitSource from, const boost::asio::any_io_executor& executor)
      : handle(std::move(found)), last(handle.Address), source(from), wake(executor) {}

  // The one handle requests go through, one at a time.
  daikin::Daikin handle;
  // The records and kind of the last read that succeeded: what every answer
  // of the service is made of, never half a read. It sends nothing.
  daikin::Daikin last;
  UnitSource source;
  // The MAC from the discovery answer, else the unit's own once read.
  std::string mac;
  // Its discovery answer says that it needs its key (en_secure=1).
  bool secure = false;
  UnitState state = UnitState::kNew;
  // The error line's text of the last failed read, or why it is not trusted.
  std::string error;
  // When the last read that succeeded ended.
  std::optional<SystemClock::time_point> lastRead;
  History history;
  std::uint64_t readsOk = 0;
  std::uint64_t readsFailed = 0;
  // How long the last read took, success or not.
  std::chrono::duration<double> lastDuration{0};
  // Discovery rounds in a row that did not find it (discovered units only).
  int missedDiscoveries = 0;

  // The unit's own turn: what waits for it, what wakes it, and whether it
  // is to end.
  std::deque<UnitWork> work;
  boost::asio::steady_timer wake;
  bool turning = false;      // its turns run: it is read
  bool leaving = false;      // its turns end after the request under way
  bool rescheduled = false;  // the interval changed: its next slot is found anew
  SteadyClock::time_point lastStart{};
  // When this year's energy history was last asked for.
  std::optional<SteadyClock::time_point> lastHistoryRead;
};

// The unit's kind as far as it is known: from its last read, else from its
// handle, else secure where its discovery answer said so; unknown before.
inline daikin::UnitKind KindOf(const KnownUnit& unit) {
  if (unit.last.Kind() != daikin::UnitKind::kUnknown) return unit.last.Kind();
  if (unit.handle.Kind() != daikin::UnitKind::kUnknown) return unit.handle.Kind();
  return unit.secure ? daikin::UnitKind::kSecure : daikin::UnitKind::kUnknown;
}

}  // namespace serve
