/*
 * Checks shell completion from two ends: the hidden request commands that answer what may come
 * next, and the generated scripts that call them. A request goes through the same Tool as ordinary
 * commands, with the last word being the one to complete and the words before it choosing the
 * command. The answer arrives on standard output with status 0 and without any handler having run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/tool.hpp"
#include "tests/support/joined.hpp"

namespace {

using clitest::Tool;
using clitest::Words;
using support::Joined;

// Each candidate stands on its own line with a tab before its description, and the closing line
// tells the shell whether to offer file names. The commands come sorted by name, not in the order
// Tool declares them. Its hidden command ghost is left out, and so is empty, which has neither a
// handler nor commands.
const std::string kRootCommands =
    "completion\tGenerate the autocompletion script for the specified shell\n"
    "echo\tPrint words\n"
    "group\tGroup of commands\n"
    "help\tHelp about any command\n"
    "run\tRun it\n"
    "very-long-name\tHas a long name\n"
    ":nofiles\n";

TEST(Completion, RequestOffersCommandsOptionsAndFiles) {
  struct Case {
    Words args;
    std::string reply;
  };
  // In "-fn x" the f is a switch and n takes the next word, so x is a value being typed and files
  // are offered. In "-fL h" the same reading leads to the choices of level, cut down to those
  // starting with h: high and half. A request without a last word is answered as if that word were
  // empty.
  const Case cases[] = {
      {{"__complete", "r"}, "run\tRun it\n:nofiles\n"},
      {{"__completeNoDesc", "r"}, "run\n:nofiles\n"},
      {{"__complete", ""}, kRootCommands},
      {{"__complete"}, kRootCommands},
      // Values of text options and the words they leave are skipped.
      {{"__complete", "--name", "group", ""}, kRootCommands},
      {{"__complete", "-l", "group", ""}, "leaf\tA leaf\n:nofiles\n"},
      {{"__complete", "group", "s"}, ":nofiles\n"},  // hidden
      {{"__complete", "__"}, ":nofiles\n"},          // the request itself is never offered
      {{"__complete", "nosuch", ""}, ":nofiles\n"},
      {{"__complete", "run", ""}, ":nofiles\n"},
      {{"__complete", "run", "--l"}, "--level\thow much\n--loud\tspeak up\n:nofiles\n"},
      {{"__complete", "run", "--level", "3", "-f"}, "-f\tgo fast\n:nofiles\n"},
      {{"__complete", "-"},
       "--dry\tdo nothing\n--help\thelp for tool\n--loud\tspeak up\n"
       "--name\twho to greet\n--version\tversion for tool\n"
       "-h\thelp for tool\n-l\tspeak up\n-n\twho to greet\n-v\tversion for tool\n:nofiles\n"},
      {{"__completeNoDesc", "--"}, "--dry\n--help\n--loud\n--name\n--version\n:nofiles\n"},
      {{"__complete", "run", "--v"}, ":nofiles\n"},  // --version is the root's alone
      {{"__complete", "completion", "--no"},
       ":nofiles\n"},  // the shell commands own it, not completion
      {{"__complete", "completion", "fish", "--no"},
       "--no-descriptions\tdisable completion descriptions\n:nofiles\n"},
      // Where an option's value goes, the shell offers file names...
      {{"__complete", "run", "-n", ""}, ":files\n"},
      {{"__complete", "run", "-fn", "x"}, ":files\n"},
      {{"__complete", "run", "--name", ""}, ":files\n"},
      {{"__complete", "run", "--name=x"}, ":files\n"},
      // ...or the option's own values, in their order, those after "=" bare.
      {{"__complete", "run", "-L", ""}, "low\ta little\nhigh\ta lot\nhalf\n:nofiles\n"},
      {{"__complete", "run", "-fL", "h"}, "high\ta lot\nhalf\n:nofiles\n"},
      {{"__completeNoDesc", "run", "--level", "h"}, "high\nhalf\n:nofiles\n"},
      {{"__complete", "run", "--level=l"}, "low\ta little\n:nofiles\n"},
      {{"__complete", "run", "--level=x"}, ":nofiles\n"},
      // An unknown option is taken to carry a value, as when searching.
      {{"__complete", "--level", ""}, ":nofiles\n"},
      {{"__complete", "-x", "r"}, ":nofiles\n"},
      {{"__complete", "-lx", ""}, ":nofiles\n"},
      {{"__complete", "run", "--fast=t"}, ":nofiles\n"},
      {{"__complete", "run", "-L3", ""}, ":nofiles\n"},
      // After "--" no options are offered.
      {{"__complete", "echo", "--", "-"}, ":nofiles\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    Tool tool;
    Tool::Result result = tool.Run(c.args);
    // Finding nothing is no failure: after an unknown command the reply is just the closing line.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, c.reply);
    EXPECT_EQ(result.err, "");
    // Completing words that name a runnable command, such as run, must not run it.
    EXPECT_EQ(tool.ran, "");
  }
}

TEST(Completion, RequestCommandExistsOnlyWhenCalled) {
  Tool tool;
  // This search covers __completeNoDesc as well, since that name starts with the same text.
  EXPECT_EQ(tool.Run({"--help"}).out.find("__complete"), std::string::npos);
  // Anywhere but first it is an ordinary word.
  EXPECT_EQ(tool.Run({"-l", "__complete", "r"}).out, Tool().Run({"--help"}).out);
  EXPECT_EQ(tool.Run({"echo", "__complete"}).status, 0);
  // Holds the arguments of the echo run alone, because the handler overwrites words each time.
  EXPECT_EQ(tool.words, Words{"__complete"});
}

// The script differs by the request it sends: --no-descriptions swaps __complete for
// __completeNoDesc.
TEST(Completion, ScriptsCallTheRequestCommand) {
  struct Case {
    std::string shell;
    std::string registration;
  };
  // The newlines at both ends make the search match a whole line, indentation included.
  const Case cases[] = {
      {"bash", "\ncomplete -F _tool_complete tool\n"},
      {"zsh", "\n    compdef _tool tool\n"},
      {"fish", "\ncomplete -c tool -f -a '(__tool_complete)'\n"},
      {"powershell", "\nRegister-ArgumentCompleter -Native -CommandName 'tool' -ScriptBlock {\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shell);
    Tool::Result described = Tool().Run({"completion", c.shell});
    Tool::Result bare = Tool().Run({"completion", c.shell, "--no-descriptions"});
    EXPECT_EQ(described.status, 0);
    EXPECT_EQ(bare.status, 0);
    EXPECT_NE(described.out.find(c.registration), std::string::npos) << described.out;
    // The space after the name matters: without it the search would also match __completeNoDesc,
    // and the two kinds of script could not be told apart.
    EXPECT_NE(described.out.find(" __complete "), std::string::npos);
    EXPECT_EQ(described.out.find("__completeNoDesc"), std::string::npos);
    EXPECT_NE(bare.out.find(" __completeNoDesc "), std::string::npos);
    EXPECT_EQ(bare.out.find(" __complete "), std::string::npos);
    // A mark still present in the output means that a substitution in the script was left out.
    for (const char* placeholder : {"@PROGRAM@", "@FUNC@", "@REQUEST@"}) {
      EXPECT_EQ(described.out.find(placeholder), std::string::npos) << placeholder;
    }
  }
}

}  // namespace
