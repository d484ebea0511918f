#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "api/daikin.hpp"

#include "cmd/brisko/config/action.hpp"
#include "cmd/brisko/output/report.hpp"

// The JSON version every object names (schema_version), with the schema that
// describes it in docs/.
inline constexpr int kJsonSchemaVersion = 1;

// JSON Lines: one object per unit, written whole as soon as the unit is
// done, a failed unit's too; see docs/output.md.
std::unique_ptr<Report> NewJsonReport(Action action);

// The unit's object of `-o json status` as one line, stamped with `at` (a
// service publishes what it read, when it read it).
std::string JsonStatusLine(const daikin::Daikin& unit, std::chrono::system_clock::time_point at);
