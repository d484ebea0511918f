#pragma once

#include <string>
#include <vector>

#include "pkg/cli/command.hpp"

// brisko's command tree: the root and its four subcommands, with their
// options bound to settings().
cli::Command briskoCmd();

cli::Command DevStatusCmd();
cli::Command PowerOnCmd();
cli::Command PowerOffCmd();
cli::Command ServeCmd();

// The handlers: each hands its action to the run driver and gives its exit
// status.
int devStatus(const cli::Command& command, const std::vector<std::string>& words);
int powerOn(const cli::Command& command, const std::vector<std::string>& words);
int powerOff(const cli::Command& command, const std::vector<std::string>& words);
int serveUnits(const cli::Command& command, const std::vector<std::string>& words);
