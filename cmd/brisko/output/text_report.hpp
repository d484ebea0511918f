#pragma once

#include <memory>

#include "cmd/brisko/config/action.hpp"
#include "cmd/brisko/output/report.hpp"

// The output for people: a status block per unit read, a switching line per
// unit switched, each as soon as the unit is done.
std::unique_ptr<Report> NewTextReport(Action action);
