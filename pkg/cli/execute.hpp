#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "pkg/cli/command.hpp"

namespace cli {

// Processes one command line (the words after the program's name) against
// the tree under root, with `help` and `completion` added: finds the command,
// parses its options into their targets, then prints its help, its version
// or an error, or runs its handler. Returns the exit status: the handler's,
// 1 after a command-line error ("Error: " message, the usage text and an
// empty line on err), 0 otherwise. The tree is taken by value, as the built-ins are added
// to it: a caller that makes it for the call hands it over without a copy.
int Execute(Command root, const std::vector<std::string>& words, std::ostream& out,
            std::ostream& err);

// Execute for a process: argv after the program's name, standard output and
// standard error written through write(2) as each text is complete. Output
// that cannot be written (a full disk) is the error line
// "Error: write /dev/stdout: reason" on standard error and exit status 1.
int ExecuteArgs(Command root, int argc, char** argv);

}  // namespace cli
