#pragma once

// A duration the user gives for how often something is done: at least a
// floor, which the tests may lower so that they need not wait.

#include <chrono>
#include <string_view>

#include "pkg/error/error.hpp"

// The floor of such a duration: `standard`, written `shown` in the refusal,
// or what the environment variable `testVariable` says where it holds a
// duration of at least 1ms.
struct DurationFloor {
  std::chrono::milliseconds standard;
  std::string_view shown;
  const char* testVariable;
};

// Reads `text` as a duration of at least `floor`; out is left as it was on
// a refusal ("at least 10s", or the duration's own reason).
brisko::Error ParseLeastDuration(std::string_view text, const DurationFloor& floor,
                                 std::chrono::milliseconds& out);
