#include "cmd/brisko/command_line/commands.hpp"
#include "cmd/brisko/run/run_driver.hpp"
#include "cmd/brisko/serve/serve_run.hpp"
#include "pkg/cli/execute.hpp"
#include "pkg/io/standard_descriptors.hpp"

int main(int argc, char** argv) {
  if (!io::OpenMissingStandardDescriptors()) return 1;
  Settings settings;
  auto run = [](Action action, const Settings& given) {
    return action == Action::kServe ? runServe(given) : runBriskoCmd(action, given);
  };
  return cli::ExecuteArgs(briskoCmd(settings, run), argc, argv);
}
