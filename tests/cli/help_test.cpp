/*
 * Compares help pages with their full expected text, so spacing, order and blank lines count as
 * much as the words. Most pages come from the small program in Tool, each printed by a fresh
 * instance; the last test declares a command of its own for features Tool lacks. For Tool's
 * subcommands, the inherited options close the page as a shared block, while the root lists the
 * same options among its own.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/cli/command.hpp"
#include "pkg/cli/execute.hpp"
#include "tests/cli/tool.hpp"

namespace {

using clitest::Tool;

// An option without a letter is indented so that its long name lines up with the others. The
// default is printed for name, which starts as "x", but level, which starts empty, shows none.
const std::string kGlobalFlags =
    "Global Flags:\n"
    "      --dry           do nothing\n"
    "  -l, --loud          speak up\n"
    "  -n, --name string   who to greet (default \"x\")\n";

// very-long-name has 14 characters, so descriptions begin 15 characters after the start of a name.
// The page opens with the root's description rather than its summary, and its usage has no [flags]
// line because the root has no handler.
TEST(Help, RootListsCommandsAndItsOwnOptions) {
  // Names widen to the longest sibling; hidden commands and commands with
  // neither a handler nor listed commands are not listed; --version takes
  // -v because it is free here.
  EXPECT_EQ(Tool().Run({"--help"}).out,
            "Tool does things.\n"
            "\n"
            "Usage:\n"
            "  tool [command]\n"
            "\n"
            "Available Commands:\n"
            "  completion     Generate the autocompletion script for the specified shell\n"
            "  echo           Print words\n"
            "  group          Group of commands\n"
            "  help           Help about any command\n"
            "  run            Run it\n"
            "  very-long-name Has a long name\n"
            "\n"
            "Flags:\n"
            "      --dry           do nothing\n"
            "  -h, --help          help for tool\n"
            "  -l, --loud          speak up\n"
            "  -n, --name string   who to greet (default \"x\")\n"
            "  -v, --version       version for tool\n"
            "\n"
            "Use \"tool [command] --help\" for more information about a command.\n");
}

// Each block of options sets its own column width: --level string widens the one for run, while
// the global block below keeps its spacing.
TEST(Help, CommandWithHandler) {
  EXPECT_EQ(Tool().Run({"run", "--help"}).out,
            "Run it\n"
            "\n"
            "Usage:\n"
            "  tool run [flags]\n"
            "\n"
            "Flags:\n"
            "  -f, --fast           go fast\n"
            "  -h, --help           help for run\n"
            "  -L, --level string   how much\n"
            "\n" +
                kGlobalFlags);
  // The usage line shows the whole use text, "echo [words]", but "help for echo" takes only its
  // first word.
  EXPECT_EQ(Tool().Run({"echo", "-h"}).out,
            "Print words\n"
            "\n"
            "Usage:\n"
            "  tool echo [words] [flags]\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for echo\n"
            "\n" +
                kGlobalFlags);
}

TEST(Help, CommandWithChildrenOnly) {
  // Having no handler, group answers with its help even without --help. Short names are padded to
  // 11 characters and a space, so leaf is followed by 8 spaces. The hidden command secret does not
  // appear.
  EXPECT_EQ(Tool().Run({"group"}).out,
            "Group of commands\n"
            "\n"
            "Usage:\n"
            "  tool group [command]\n"
            "\n"
            "Available Commands:\n"
            "  leaf        A leaf\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for group\n"
            "\n" +
                kGlobalFlags +
                "\n"
                "Use \"tool group [command] --help\" for more information about a command.\n");
}

// The leaf uses -h for --hold, which leaves the built-in switch with its long form only. Asking
// through the help command gives the page without touching that letter.
TEST(Help, HelpSwitchGivesUpATakenLetter) {
  EXPECT_EQ(Tool().Run({"help", "group", "leaf"}).out,
            "A leaf\n"
            "\n"
            "Usage:\n"
            "  tool group leaf [flags]\n"
            "\n"
            "Flags:\n"
            "      --help   help for leaf\n"
            "  -h, --hold   keep it\n"
            "\n" +
                kGlobalFlags);
}

// These commands have handlers, yet their usage line ends without [flags], unlike that of run.
TEST(Help, ShellCommandsShowNoFlagsInTheirUseLine) {
  for (std::string shell : {"bash", "zsh", "fish", "powershell"}) {
    SCOPED_TRACE(shell);
    std::string help = Tool().Run({"completion", shell, "--help"}).out;
    std::string usage = "\nUsage:\n  tool completion " + shell +
                        "\n"
                        "\n"
                        "Flags:\n"
                        "  -h, --help              help for " +
                        shell +
                        "\n"
                        "      --no-descriptions   disable completion descriptions\n"
                        "\n" +
                        kGlobalFlags;
    // An ASSERT is needed here: if help were shorter than usage, the unsigned subtraction below
    // would wrap around and substr would throw.
    ASSERT_GE(help.size(), usage.size());
    // Only the end of the page is compared, because the description before it differs from shell
    // to shell.
    EXPECT_EQ(help.substr(help.size() - usage.size()), usage);
    EXPECT_TRUE(help.starts_with("Generate the autocompletion script for " + shell + ".\n\n"));
    // The description tells how to load the script.
    EXPECT_LT(help.find("tool completion " + shell), help.find("Usage:"));
  }
}

TEST(Help, ValueNamesLongUsagesAndEpilogue) {
  std::ostringstream out;
  std::ostringstream err;
  // Has a handler and, through the built-in completion and help, also commands, so it gets two
  // usage lines. No version is set, and accordingly no --version is listed.
  cli::Command root{
      .use = "serve",
      .summary = "Serves",
      .epilogue = "Notes:\n  more to say\n\n",
      .run = [](const cli::Command&, const std::vector<std::string>&) { return 0; },
      .options = {cli::TakingOption("listen", "HOST:PORT", "where to serve;\nport 0 takes any",
                                    [](std::string_view) { return brisko::Error(); }),
                  cli::BoolOption("udp", 'u', "also UDP", nullptr)},
  };
  EXPECT_EQ(cli::Execute(root, {"--help"}, out, err), 0);
  // With no description given, the summary opens the page. The second line of the listen text is
  // indented to the column of the first, and of the two newlines that end the epilogue one is
  // printed.
  EXPECT_EQ(out.str(),
            "Serves\n"
            "\n"
            "Usage:\n"
            "  serve [flags]\n"
            "  serve [command]\n"
            "\n"
            "Available Commands:\n"
            "  completion  Generate the autocompletion script for the specified shell\n"
            "  help        Help about any command\n"
            "\n"
            "Flags:\n"
            "  -h, --help               help for serve\n"
            "      --listen HOST:PORT   where to serve;\n"
            "                           port 0 takes any\n"
            "  -u, --udp                also UDP\n"
            "\n"
            "Use \"serve [command] --help\" for more information about a command.\n"
            "\n"
            "Notes:\n"
            "  more to say\n");
}

}  // namespace
