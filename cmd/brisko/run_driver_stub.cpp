#include "cmd/brisko/run_driver.hpp"

// Stands in for the run driver until it is built: the command line reaches
// it, and nothing happens.
void runBriskoCmd(int) {}
