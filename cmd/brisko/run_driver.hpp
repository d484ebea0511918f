#pragma once

#include "cmd/brisko/unit_turn.hpp"

// Carries out one subcommand (an Action) over all units, every unit at once
// on one event loop, and gives the exit status: 1 when an on/off unit could
// not be read or switched or output could not be written, else 0 (for
// status, whatever its reads gave). A fatal failure before the units ends
// the process with 1 at once, a signal with 0.
int runBriskoCmd(int action);
