#include "cmd/brisko/commands.hpp"
#include "pkg/cli/execute.hpp"

int main(int argc, char** argv) { return cli::ExecuteArgs(briskoCmd(), argc, argv); }
