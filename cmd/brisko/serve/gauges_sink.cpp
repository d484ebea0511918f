#include "cmd/brisko/serve/gauges_sink.hpp"

namespace serve {
namespace {

void tellGauges(PrometheusGauges& gauges, const KnownUnit& unit) {
  if (unit.state == UnitState::kUp) {
    gauges.Read(unit.last);
  } else {
    gauges.Down(unit.last);
  }
}

}  // namespace

GaugesSink::GaugesSink() : gauges_(NewPrometheusGauges()) {}

void GaugesSink::UnitRead(const KnownUnit& unit) { tellGauges(*gauges_, unit); }

void GaugesSink::UnitLeft(const KnownUnit& unit) { gauges_->Forget(unit.last.Address); }

std::vector<std::string> UnitGauges(const KnownUnit& unit) {
  auto gauges = NewPrometheusGauges();
  tellGauges(*gauges, unit);
  return gauges->Exposition();
}

}  // namespace serve
