#pragma once

#include "cmd/brisko/settings/settings.hpp"

// `brisko serve`: the scheduler, its HTTP answers and the signals of a
// service, on one event loop, until SIGINT or SIGTERM end the process,
// with the settings of the command line and then of the configuration
// file. Gives the exit status of a start that failed (1); a signal ends it
// with 0.
int runServe(const Settings& settings);
