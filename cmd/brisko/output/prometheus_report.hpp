#pragma once

#include <memory>

#include "cmd/brisko/config/action.hpp"
#include "cmd/brisko/output/report.hpp"

// The Prometheus text exposition (format 0.0.4) of a status round: every
// unit's gauges, written whole once the round's units are all done, each
// family once with its HELP and TYPE lines; see docs/output.md.
std::unique_ptr<Report> NewPrometheusReport(Action action);
