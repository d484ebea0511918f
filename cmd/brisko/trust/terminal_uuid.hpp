#pragma once

// The UUID by which this user's brisko is known to the adapters that need a
// key (the X-Daikin-uuid header). Once registered it opens the unit as the
// key does, so it is never printed.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "pkg/error/error.hpp"

// The UUID kept in folder/terminal-uuid, made there on first use from 16
// random bytes (mode 0600). Random rather than derived from the machine's
// id: whatever a UUID is derived from, every user of the machine can read,
// and so could compute another user's UUID, which is as good as the key.
// Two runs that make it at once agree on one. A file that holds anything
// but a UUID is an error, not replaced.
std::pair<std::string, brisko::Error> TerminalUuid(const std::string& folder);
