#include "cmd/brisko/command_line/commands.hpp"
#include "pkg/cli/execute.hpp"
#include "pkg/io/standard_descriptors.hpp"

int main(int argc, char** argv) {
  if (!io::OpenMissingStandardDescriptors()) return 1;
  return cli::ExecuteArgs(briskoCmd(), argc, argv);
}
