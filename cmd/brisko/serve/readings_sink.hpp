#pragma once

#include "cmd/brisko/serve/known_unit.hpp"

namespace serve {

// A consumer of what the scheduler reads (the HTTP answers' gauges and
// metrics, a publisher): told on the event loop of each read as it ends,
// and of each unit as it leaves the service. It must not wait, and sends
// nothing to a unit itself: work on a unit goes through Scheduler::Submit.
class ReadingsSink {
 public:
  virtual ~ReadingsSink() = default;
  // After every read of the unit, whether it succeeded (state kUp, `last`
  // holds it) or not (kDown, `error` says why); also once for a unit that
  // becomes known without being read (kUntrusted, or kDown without a key).
  virtual void UnitRead(const KnownUnit& unit) = 0;
  // The unit is dropped (gone from discovery, or no longer configured).
  virtual void UnitLeft(const KnownUnit& unit) = 0;
};

}  // namespace serve
