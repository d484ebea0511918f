#pragma once

#include <string_view>
#include <vector>

#include "pkg/cli/command.hpp"

namespace cli::detail {

// The options one command accepts, each list in order of long name.
struct OptionSet {
  std::vector<Option> own;        // declared on the command (both kinds)
  std::vector<Option> inherited;  // from the commands above it; own names win

  const Option* FindLong(std::string_view name) const;
  const Option* FindShort(char letter) const;
  bool Empty() const { return own.empty() && inherited.empty(); }
};

// What a command knows while the command is being searched for.
OptionSet DeclaredOptions(const Command& command);

// What the command parses and shows: the declared options plus --help (and
// --version when it has a version), whose values go to help and version.
OptionSet CommandOptions(const Command& command, bool* help, bool* version);

}  // namespace cli::detail
