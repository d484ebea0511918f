#pragma once

#include "cmd/brisko/run/unit_turn.hpp"

// Carries out one subcommand (an Action) with the settings of its command
// line over all units, every unit at once on one event loop, and gives the
// exit status: 1 when a unit could not be read or switched, discovery found
// no unit, or output could not be written, else 0. A fatal failure before
// the units ends the process with 1 at once, a signal with 0.
int runBriskoCmd(Action action, const Settings& settings);
