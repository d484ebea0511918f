/*
 * Provides a sample command-line program for the parser, help and completion tests. Run builds the
 * command tree, executes it on the given words and returns the status with both output texts.
 * Parsed options land in values, and the shared handler notes its path and words, so a test can
 * compare all of these after the call.
 */
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "pkg/cli/command.hpp"
#include "pkg/cli/execute.hpp"

namespace clitest {

// A small program declared on the parser, with every kind of command and
// option, that records what its handlers were given.
struct Tool {
  // The initial values double as the defaults that help pages print and that tests expect for
  // options not given.
  struct Values {
    std::string name = "x";
    std::string level{};
    bool loud = false;
    bool dry = false;
    bool fast = false;
    bool hold = false;
  } values;

  std::string ran;  // path of the command whose handler ran
  // Without options and command names. Like ran, it keeps its content until another handler runs.
  std::vector<std::string> words;

  struct Result {
    int status;
    std::string out;
    std::string err;
  };

  // The streams and the tree are new for each call, but values, ran and words carry over; a test
  // that needs a clean start takes a new Tool.
  Result Run(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    int status = cli::Execute(Tree(), args, out, err);
    return {status, out.str(), err.str()};
  }

  // A text option with values of its own for completion to offer.
  cli::Option Level() {
    cli::Option level = cli::TextOption("level", 'L', "how much", &values.level);
    // The choices only guide completion, which offers them in this order instead of file names.
    // Parsing accepts other texts too, such as 3.
    level.completes = cli::ValueCompletion::kChoices;
    level.choices = {{"low", "a little"}, {"high", "a lot"}, {"half"}};
    return level;
  }

  // The options point into values and the handler captures this, so the tree must not be used
  // after its Tool is gone.
  cli::Command Tree() {
    auto record = [this](const cli::Command& command, const std::vector<std::string>& given) {
      ran = command.Path();
      words = given;
      return 0;
    };
    // Refuses ordinary words, whereas echo below sets no such limit.
    cli::Command run{
        .use = "run",
        .summary = "Run it",
        .args = cli::ExactArgs(0),
        .run = record,
        .options = {Level(), cli::BoolOption("fast", 'f', "go fast", &values.fast)},
    };
    cli::Command echo{.use = "echo [words]", .summary = "Print words", .run = record};
    // Has no handler, so naming it alone prints help. Its leaf takes the letter h to collide with
    // the built-in help switch.
    cli::Command group{
        .use = "group",
        .summary = "Group of commands",
        .children =
            {
                {.use = "leaf",
                 .summary = "A leaf",
                 .run = record,
                 .options = {cli::BoolOption("hold", 'h', "keep it", &values.hold)}},
                {.use = "secret", .summary = "Not shown", .run = record, .hidden = true},
            },
    };
    // The inherited options work on subcommands as well, and '\0' stands for no letter. The
    // commands empty and ghost are there to be left out of listings.
    return cli::Command{
        .use = "tool",
        .summary = "A tool",
        .description = "Tool does things.\n\n",
        .inherited_options =
            {
                cli::TextOption("name", 'n', "who to greet", &values.name),
                cli::BoolOption("loud", 'l', "speak up", &values.loud),
                cli::BoolOption("dry", '\0', "do nothing", &values.dry),
            },
        .children =
            {
                run,
                echo,
                group,
                {.use = "empty", .summary = "Neither runs nor has commands"},
                {.use = "ghost", .summary = "Hidden", .run = record, .hidden = true},
                {.use = "very-long-name", .summary = "Has a long name", .run = record},
            },
        .version = "1.2",
    };
  }
};

using Words = std::vector<std::string>;

}  // namespace clitest
