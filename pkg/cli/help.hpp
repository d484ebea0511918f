#pragma once

#include <string>
#include <vector>

#include "pkg/cli/command.hpp"

namespace cli::detail {

// The long description (or the summary), an empty line and the usage text.
std::string HelpText(const Command& command);

// "Usage:" with the use line, the listed commands and the option tables;
// ends with one line feed.
std::string UsageText(const Command& command);

// One line per option; the help texts start three columns after the widest
// left part. No final line feed.
std::string OptionTable(const std::vector<Option>& options);

}  // namespace cli::detail
