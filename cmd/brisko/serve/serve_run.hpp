#pragma once

// `brisko serve`: the scheduler, its HTTP answers and the signals of a
// service, on one event loop, until SIGINT or SIGTERM end the process.
// Gives the exit status of a start that failed (1); a signal ends it with 0.
int runServe();
