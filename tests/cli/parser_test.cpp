/*
 * Checks how command lines are read: the forms an option may take, the search for the command
 * word, the errors, and what comes before a handler. The table tests give each row a fresh Tool,
 * run it and compare status, both output texts and what the handler recorded. The last test uses a
 * tree of its own, with an option that passes its values to a function, to show when values are
 * handed over and what a refusal stops.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/cli/command.hpp"
#include "pkg/cli/execute.hpp"
#include "tests/cli/tool.hpp"
#include "tests/support/joined.hpp"

namespace {

using clitest::Tool;
using clitest::Words;
using support::Joined;

// The usage text a command shows after an error: its help without the
// description.
std::string UsageOf(const Words& path) {
  Tool tool;
  Words words = path;
  words.push_back("--help");
  std::string help = tool.Run(words).out;
  // The text searched for begins with the two newlines that end the description; adding 2 skips
  // them, so the result starts at "Usage:". The path must therefore lead to a command whose help
  // has that heading.
  return help.substr(help.find("\n\nUsage:\n") + 2);
}

TEST(Parser, OptionFormsAndCommandSearch) {
  struct Case {
    Words args;
    std::string ran;  // empty: nothing ran and the root's help was shown
    Words words;
    // Names only what differs from the initial values. As name starts out as "x", a want of ""
    // proves that "--name=" stored an empty text instead of being ignored.
    Tool::Values want;
  };
  // Only the first "=" separates a value, so -n=a=b gives a=b. In -lnv the switch l is set first,
  // then n takes the rest, v. In "-L 3 run" the search passes over 3 and finds run, which then
  // reads the option itself; -fL3 already has text after its letter, so the next word is still the
  // command. In "-n run" the root knows n as a text option, so run becomes its value and no
  // command is left.
  const Case cases[] = {
      {{"echo", "--name", "v"}, "tool echo", {}, {.name = "v"}},
      {{"echo", "--name=v"}, "tool echo", {}, {.name = "v"}},
      {{"echo", "--name="}, "tool echo", {}, {.name = ""}},
      {{"echo", "-n", "v"}, "tool echo", {}, {.name = "v"}},
      {{"echo", "-n=v"}, "tool echo", {}, {.name = "v"}},
      {{"echo", "-n="}, "tool echo", {}, {.name = ""}},
      {{"echo", "-nv"}, "tool echo", {}, {.name = "v"}},
      {{"echo", "-n=a=b"}, "tool echo", {}, {.name = "a=b"}},
      // A text option takes the next word even when it looks like an option.
      {{"echo", "--name", "-l"}, "tool echo", {}, {.name = "-l"}},
      {{"echo", "-n", "--"}, "tool echo", {}, {.name = "--"}},
      // Grouped switches, a text option last in the group.
      {{"echo", "-ll"}, "tool echo", {}, {.loud = true}},
      {{"echo", "-ln", "v"}, "tool echo", {}, {.name = "v", .loud = true}},
      {{"echo", "-lnv"}, "tool echo", {}, {.name = "v", .loud = true}},
      {{"echo", "-l", "--loud=false"}, "tool echo", {}, {.loud = false}},
      {{"echo", "-l=0"}, "tool echo", {}, {.loud = false}},
      {{"echo", "--dry"}, "tool echo", {}, {.dry = true}},
      // Options and ordinary words mix; "--" ends the options.
      {{"echo", "a", "-l", "b"}, "tool echo", {"a", "b"}, {.loud = true}},
      {{"echo", "a", "--", "-l", "--name", "--"}, "tool echo", {"a", "-l", "--name", "--"}, {}},
      {{"echo", "-", ""}, "tool echo", {"-", ""}, {}},
      // Options stand before or after the command word.
      {{"-n", "v", "echo"}, "tool echo", {}, {.name = "v"}},
      {{"-l", "run"}, "tool run", {}, {.loud = true}},
      {{"--dry", "run", "-f"}, "tool run", {}, {.dry = true, .fast = true}},
      // Unknown at the root, so taken to carry a value while searching.
      {{"-L", "3", "run"}, "tool run", {}, {.level = "3"}},
      {{"--level", "3", "run"}, "tool run", {}, {.level = "3"}},
      {{"-L=3", "run"}, "tool run", {}, {.level = "3"}},
      {{"-fL3", "run"}, "tool run", {}, {.level = "3", .fast = true}},
      {{"group", "-l", "leaf", "-h"}, "tool group leaf", {}, {.loud = true, .hold = true}},
      // The search stops at the root: the root only shows its help.
      {{"-n", "run"}, "", {}, {.name = "run"}},
      {{"--", "run"}, "", {}, {}},
      {{"nosuch", "run"}, "", {}, {}},
      {{"RUN"}, "", {}, {}},
      {{"ru"}, "", {}, {}},
      {{}, "", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    Tool tool;
    Tool::Result result = tool.Run(c.args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(tool.ran, c.ran);
    EXPECT_EQ(tool.words, c.words);
    // After "-n run" the name is already changed, yet the page must equal a fresh one: the default
    // it prints is the value from before parsing.
    if (c.ran.empty()) {
      EXPECT_EQ(result.out, Tool().Run({"--help"}).out);
    }
    // All six values are compared in each row, so an option writing to the wrong variable shows up
    // even if its own value is right.
    EXPECT_EQ(tool.values.name, c.want.name);
    EXPECT_EQ(tool.values.level, c.want.level);
    EXPECT_EQ(tool.values.loud, c.want.loud);
    EXPECT_EQ(tool.values.dry, c.want.dry);
    EXPECT_EQ(tool.values.fast, c.want.fast);
    EXPECT_EQ(tool.values.hold, c.want.hold);
  }
}

TEST(Parser, BooleanTexts) {
  for (std::string text : {"1", "t", "T", "TRUE", "true", "True"}) {
    SCOPED_TRACE(text);
    Tool tool;
    EXPECT_EQ(tool.Run({"echo", "--loud=" + text}).status, 0);
    EXPECT_TRUE(tool.values.loud);
  }
  for (std::string text : {"0", "f", "F", "FALSE", "false", "False"}) {
    SCOPED_TRACE(text);
    Tool tool;
    // The leading -l turns the switch on first. Without it the check would pass even if the text
    // were ignored, since loud starts as false.
    EXPECT_EQ(tool.Run({"echo", "-l", "-l=" + text}).status, 0);
    EXPECT_FALSE(tool.values.loud);
  }
}

TEST(Parser, ErrorsGoToStandardErrorWithTheUsage) {
  struct Case {
    Words args;
    std::string message;
    Words command;  // whose usage follows the message
  };
  // In -lxz the l is accepted, and the message quotes the rest from the letter that failed: 'x' in
  // -xz. A control character is escaped between the quotes but repeated raw after them. The word
  // count leaves options out, so "a -f b" counts as 2, and after "--" even -f counts as a word.
  const Case cases[] = {
      {{"run", "--nosuch"}, "unknown flag: --nosuch", {"run"}},
      {{"run", "--nosuch=3"}, "unknown flag: --nosuch", {"run"}},
      {{"--nosuch"}, "unknown flag: --nosuch", {}},
      {{"run", "--version"}, "unknown flag: --version", {"run"}},
      {{"run", "-lxz"}, "unknown shorthand flag: 'x' in -xz", {"run"}},
      {{"run", "-\x01"}, "unknown shorthand flag: '\\x01' in -\x01", {"run"}},
      {{"run", "-L"}, "flag needs an argument: 'L' in -L", {"run"}},
      {{"run", "-fL"}, "flag needs an argument: 'L' in -L", {"run"}},
      {{"run", "--level"}, "flag needs an argument: --level", {"run"}},
      {{"run", "--loud=maybe"},
       R"(invalid argument "maybe" for "-l, --loud" flag: expected true or false)",
       {"run"}},
      {{"run", "--loud="},
       R"(invalid argument "" for "-l, --loud" flag: expected true or false)",
       {"run"}},
      {{"run", "-l=yes"},
       R"(invalid argument "yes" for "-l, --loud" flag: expected true or false)",
       {"run"}},
      {{"run", "--dry=on\n"},
       R"(invalid argument "on\n" for "--dry" flag: expected true or false)",
       {"run"}},
      {{"run", "---x"}, "bad flag syntax: ---x", {"run"}},
      {{"run", "--=x"}, "bad flag syntax: --=x", {"run"}},
      {{"run", "extra"}, "accepts 0 arg(s), received 1", {"run"}},
      {{"run", "a", "-f", "b"}, "accepts 0 arg(s), received 2", {"run"}},
      {{"run", "--", "-f"}, "accepts 0 arg(s), received 1", {"run"}},
      {{"completion", "bash", "x", "y"},
       R"(unknown command "x" for "tool completion bash")",
       {"completion", "bash"}},
      {{"completion", "zsh", "a\"b"},
       R"(unknown command "a\"b" for "tool completion zsh")",
       {"completion", "zsh"}},
      // A parse error wins over --help, wherever it stands.
      {{"run", "--help", "--nosuch"}, "unknown flag: --nosuch", {"run"}},
      {{"--bad", "--help"}, "unknown flag: --bad", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    Tool tool;
    Tool::Result result = tool.Run(c.args);
    EXPECT_EQ(result.status, 1);
    // The usage belongs to the error here, so standard output stays empty and a caller reading it
    // gets no help text by mistake.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: " + c.message + "\n" + UsageOf(c.command) + "\n");
    EXPECT_EQ(tool.ran, "");
  }
}

TEST(Parser, HelpAndVersionComeBeforeTheHandler) {
  struct Case {
    Words args;
    Words same_as;  // prints what these words print
  };
  // Help beats the version in either order. It also comes before the word count: "run extra" alone
  // is an error, but with -h it prints the help of run. The help command follows its words as far
  // as they name commands, so "group leaf extra" ends at leaf and nosuch stays at the root.
  const Case cases[] = {
      {{"-h"}, {"--help"}},
      {{"--help", "--version"}, {"--help"}},
      {{"--version", "--help=true"}, {"--help"}},
      {{"run", "extra", "-h"}, {"run", "--help"}},
      {{"help", "run"}, {"run", "--help"}},
      {{"help", "-l", "group", "leaf", "extra"}, {"group", "leaf", "--help"}},
      {{"help"}, {"--help"}},
      {{"help", "nosuch"}, {"--help"}},
      {{"group"}, {"group", "--help"}},
      {{"group", "nosuch"}, {"group", "--help"}},
      {{"completion"}, {"completion", "--help"}},
      {{"--help=false"}, {"--help"}},  // the root has no handler
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    Tool tool;
    Tool::Result result = tool.Run(c.args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, Tool().Run(c.same_as).out);
    EXPECT_EQ(tool.ran, "");
  }

  // A single tool serves these runs in turn, so ran would still be empty here had the version
  // requests reached no handler.
  Tool tool;
  EXPECT_EQ(tool.Run({"--version"}).out, "tool version 1.2\n");
  EXPECT_EQ(tool.Run({"-v", "-l"}).out, "tool version 1.2\n");
  // -h belongs to the leaf's own option there.
  EXPECT_EQ(tool.Run({"group", "leaf", "-h"}).status, 0);
  EXPECT_EQ(tool.ran, "tool group leaf");
}

TEST(Parser, TakingOptionGetsEveryValueAndMayRefuse) {
  std::vector<std::string> taken;
  // Refuses the one text "bad" and keeps the others in order. The view is copied into a string, so
  // the list does not depend on how long the parser's text lives. Both kinds of return must have
  // the same type, because the lambda's return type is deduced from them.
  auto take = [&](std::string_view value) {
    if (value == "bad") return brisko::Error::New("not an item");
    taken.emplace_back(value);
    return brisko::Error();
  };
  bool ran = false;
  // Builds a new tree for each Execute. Its functions hold references to ran and taken, which
  // therefore have to outlive the call.
  auto tree = [&] {
    return cli::Command{
        .use = "tool",
        .run =
            [&](const cli::Command&, const std::vector<std::string>&) {
              ran = true;
              return 0;
            },
        .options = {cli::TakingOption("add", "ITEM", "add an item", take)},
    };
  };
  std::ostringstream out;
  std::ostringstream err;
  // Three forms reach the function: the next word, an empty text after "=", and b=c, which keeps
  // its second "=".
  EXPECT_EQ(cli::Execute(tree(), {"--add", "a", "--add=", "--add=b=c"}, out, err), 0);
  EXPECT_EQ(Joined(taken), "[a][][b=c]");
  EXPECT_TRUE(ran);

  // err is not cleared, so the check of its start below also relies on the first run having
  // written nothing there.
  taken.clear();
  ran = false;
  // Values are handed over while parsing, so a stays recorded although the line as a whole fails.
  // The refusal of bad ends the parsing: c is not passed on and the handler does not run.
  EXPECT_EQ(cli::Execute(tree(), {"--add", "a", "--add", "bad", "--add", "c"}, out, err), 1);
  EXPECT_EQ(Joined(taken), "[a]");
  // The option gives the reason; the parser says which value and option.
  EXPECT_TRUE(err.str().starts_with(
      "Error: invalid argument \"bad\" for \"--add\" flag: not an item\nUsage:\n  tool [flags]\n"))
      << err.str();
  EXPECT_FALSE(ran);
}

}  // namespace
