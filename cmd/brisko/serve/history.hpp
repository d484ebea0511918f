#pragma once

// A unit's inside and outside temperature over the last day, for the
// status page's chart: a fixed number of samples, whatever the interval.

#include <array>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace serve {

using SystemClock = std::chrono::system_clock;

struct Sample {
  SystemClock::time_point at;
  std::optional<double> inside;
  std::optional<double> outside;
};

class History {
 public:
  // One sample per slot of the day: a read within the slot of the last
  // sample takes its place, so that fast reads keep the chart's span.
  static constexpr std::size_t kSamples = 288;
  static constexpr std::chrono::hours kSpan{24};
  static constexpr SystemClock::duration kSlot = SystemClock::duration(kSpan) / kSamples;

  void Add(const Sample& sample);
  // The samples of the last day before `now`, oldest first.
  std::vector<Sample> Since(SystemClock::time_point now) const;

 private:
  // A sample in 16 bytes, so that 250 units keep their day in 1.1 MiB:
  // seconds since the epoch, and tenths of a degree (units report halves).
  struct Kept {
    std::int64_t seconds = 0;
    std::int16_t inside = kNone;
    std::int16_t outside = kNone;
  };
  static constexpr std::int16_t kNone = INT16_MIN;
  static Kept kept(const Sample& sample);
  static Sample shown(const Kept& kept);

  std::array<Kept, kSamples> ring_{};
  std::size_t next_ = 0;
  std::size_t size_ = 0;
};

}  // namespace serve
