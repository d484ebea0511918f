#pragma once

#include <string>

#include "cmd/brisko/serve/scheduler.hpp"

namespace serve {

// Prometheus's HTTP service discovery: a JSON list of target groups, one
// per known unit, its target the unit's address, with the labels
// __meta_daikin_address, __meta_daikin_name, __meta_daikin_mac and
// __meta_daikin_kind (empty where not yet known), for a job that relabels
// each target to /probe.
std::string ServiceDiscoveryTargets(const UnitTable& units);

}  // namespace serve
