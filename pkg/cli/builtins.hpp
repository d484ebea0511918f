#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "pkg/cli/command.hpp"

namespace cli::detail {

// State of the commands added by Execute; lives as long as the call.
struct BuiltinState {
  bool no_descriptions = false;
};

// Adds `help` and `completion` to root (unless it declares them) and, when
// the first word calls it, the hidden completion request command. Their
// handlers write to out.
void AddBuiltins(Command& root, const std::vector<std::string>& words, std::ostream& out,
                 BuiltinState& state);

}  // namespace cli::detail
