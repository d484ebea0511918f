#include "cmd/brisko/command_line/run_command.hpp"

#include "cmd/brisko/config/action.hpp"
#include "cmd/brisko/run/run_driver.hpp"
#include "cmd/brisko/serve/serve_run.hpp"

int runBriskoCmd(int action) {
  if (action == kServe) return runServe();
  return runUnitsCmd(action);
}
