#pragma once

// What the service answers at each of its paths, from what the scheduler
// last read; nothing here sends a request to a unit.

#include <optional>
#include <string>
#include <string_view>

#include "cmd/brisko/serve/gauges_sink.hpp"
#include "cmd/brisko/serve/http_service.hpp"
#include "cmd/brisko/serve/scheduler.hpp"
#include "cmd/brisko/serve/service_metrics.hpp"

namespace serve {

class Endpoints {
 public:
  Endpoints(const Scheduler& scheduler, const GaugesSink& gauges, const ServiceMetrics& metrics)
      : scheduler_(scheduler), gauges_(gauges), metrics_(metrics) {}

  // /metrics, /probe?target=ADDRESS, /sd, / and /healthz; 404 elsewhere.
  HttpAnswer Answer(std::string_view target) const;

 private:
  HttpAnswer metrics() const;
  HttpAnswer probe(std::string_view query) const;

  const Scheduler& scheduler_;
  const GaugesSink& gauges_;
  const ServiceMetrics& metrics_;
};

}  // namespace serve
