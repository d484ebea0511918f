#pragma once

#include <memory>

#include "cmd/brisko/config/action.hpp"
#include "cmd/brisko/output/report.hpp"

// The JSON version every object names (schema_version), with the schema that
// describes it in docs/.
inline constexpr int kJsonSchemaVersion = 1;

// JSON Lines: one object per unit, written whole as soon as the unit is
// done, a failed unit's too; see docs/output.md.
std::unique_ptr<Report> NewJsonReport(Action action);
