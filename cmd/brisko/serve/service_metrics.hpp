#pragma once

// The service's own metrics, beside the units' gauges in /metrics: its
// build, its reads and how long they take, when each unit was last read,
// its discovery rounds and the units it knows; see docs/output.md.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cmd/brisko/serve/readings_sink.hpp"
#include "cmd/brisko/serve/scheduler.hpp"

namespace serve {

class ServiceMetrics final : public ReadingsSink {
 public:
  // Upper bounds of the read-duration buckets, in seconds: from a unit on
  // the same switch to a secure adapter's slow handshakes and a request's
  // whole time limit.
  static constexpr std::array<double, 10> kBuckets = {0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 15, 30};

  void UnitRead(const KnownUnit& unit) override;
  void UnitLeft(const KnownUnit&) override {}

  // The families, each with its HELP and TYPE lines.
  std::vector<std::string> Exposition(const Scheduler& scheduler) const;

 private:
  std::array<std::uint64_t, kBuckets.size()> counts_{};
  std::uint64_t reads_ = 0;
  double seconds_ = 0;
};

}  // namespace serve
