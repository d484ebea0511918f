#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cmd/brisko/output/prometheus_report.hpp"
#include "cmd/brisko/serve/readings_sink.hpp"

namespace serve {

// Every known unit's gauges as -o prometheus writes them, kept as each read
// ends, so that a scrape only joins lines: daikin_up 0 and nothing else for
// a unit whose last read failed or that is not read.
class GaugesSink final : public ReadingsSink {
 public:
  GaugesSink();
  void UnitRead(const KnownUnit& unit) override;
  void UnitLeft(const KnownUnit& unit) override;
  std::vector<std::string> Exposition() const { return gauges_->Exposition(); }

 private:
  std::unique_ptr<PrometheusGauges> gauges_;
};

// The one unit's gauges, as GaugesSink keeps them.
std::vector<std::string> UnitGauges(const KnownUnit& unit);

}  // namespace serve
