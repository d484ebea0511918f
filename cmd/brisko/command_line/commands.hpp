#pragma once

#include <functional>

#include "cmd/brisko/config/action.hpp"
#include "cmd/brisko/settings/settings.hpp"
#include "pkg/cli/command.hpp"

// Carries out an action with the settings of the command line, and gives
// the exit status.
using RunCommand = std::function<int(Action action, const Settings& settings)>;

// brisko's command tree: the root and a subcommand for each action, with
// the options of the setting table bound to settings, which must outlive
// the tree. Each subcommand's handler hands its action and the settings to
// run.
cli::Command briskoCmd(Settings& settings, RunCommand run);
