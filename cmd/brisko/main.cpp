#include "cmd/brisko/command_line/commands.hpp"
#include "cmd/brisko/run/run_driver.hpp"
#include "pkg/cli/execute.hpp"
#include "pkg/io/standard_descriptors.hpp"

int main(int argc, char** argv) {
  if (!io::OpenMissingStandardDescriptors()) return 1;
  Settings settings;
  return cli::ExecuteArgs(briskoCmd(settings, runBriskoCmd), argc, argv);
}
