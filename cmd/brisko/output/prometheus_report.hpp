#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cmd/brisko/config/action.hpp"
#include "cmd/brisko/output/report.hpp"

// The gauges of the units a report is told of, given as the exposition's
// lines when asked: what -o prometheus writes at the end of each round, and
// what the service answers a scrape with, from the one writer.
class PrometheusGauges : public Report {
 public:
  // A unit not read: daikin_up 0 alone, with no error line (Failed writes
  // one).
  virtual void Down(const daikin::Daikin& unit) = 0;
  // Leaves out the unit at address from now on.
  virtual void Forget(std::string_view address) = 0;
  // The units told of so far, each family once with its HELP and TYPE lines,
  // the units sorted by address; none at all without units.
  virtual std::vector<std::string> Exposition() const = 0;
};

std::unique_ptr<PrometheusGauges> NewPrometheusGauges();

// The Prometheus text exposition (format 0.0.4) of a status round: every
// unit's gauges, written whole once the round's units are all done, each
// family once with its HELP and TYPE lines; see docs/output.md.
std::unique_ptr<Report> NewPrometheusReport(Action action);
