#pragma once

#include <string>
#include <vector>

#include "pkg/cli/option_set.hpp"
#include "pkg/error/error.hpp"

namespace cli::detail {

struct Parsed {
  brisko::Error error;             // the first bad word; parsing stops there
  std::vector<std::string> words;  // the words that are no options, in order
};

// Writes each option's value to its target as its word is read. Accepts
// --x v, --x=v, -x v, -x=v, -xv, grouped switches (-qv), --flag=false; "--"
// makes every later word an ordinary one.
Parsed ParseOptions(const OptionSet& options, const std::vector<std::string>& words);

}  // namespace cli::detail
