#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/error/error.hpp"

// A declarative command tree: a program declares its commands and options
// once, and dispatch, help, usage and completion all read that declaration.
namespace cli {

struct Command;

// An option takes a text value, or is a boolean switch that takes none.
enum class OptionKind { kText, kBool };

// What completion offers where a text option's value goes.
enum class ValueCompletion { kFiles, kChoices, kNothing };

// One value completion offers, with what it means.
struct Choice {
  std::string value;
  std::string description{};
};

struct Option {
  std::string name{};     // long name, without the dashes
  char shorthand = '\0';  // single letter, or '\0' for none
  std::string usage{};    // help text
  OptionKind kind = OptionKind::kText;
  std::string* text = nullptr;  // where a text option's value goes
  bool* flag = nullptr;         // where a boolean option's value goes
  std::string default_text{};   // shown in help when not empty
  // Called with each value of a text option in place of storing it in
  // `text`, so that an option may check its value or be given more than
  // once. Its error, the reason, ends parsing as the command-line error
  // `invalid argument "VALUE" for "-s, --name" flag: reason`.
  std::function<brisko::Error(std::string_view)> take{};
  // The value as that error shows it, for a value that is a secret; empty:
  // as given.
  std::function<std::string(std::string_view)> shown{};
  std::string value_name{};  // names the value in help; empty: "string"
  ValueCompletion completes = ValueCompletion::kFiles;
  std::vector<Choice> choices{};  // offered when completes is kChoices
};

// A text option whose default (shown in help) is what target holds now.
Option TextOption(std::string name, char shorthand, std::string usage, std::string* target);
Option BoolOption(std::string name, char shorthand, std::string usage, bool* target);
// A text option whose every value goes to `take`.
Option TakingOption(std::string name, std::string value_name, std::string usage,
                    std::function<brisko::Error(std::string_view)> take);

// Runs a command with the words that are neither options nor option values,
// and gives the process's exit status.
using Handler = std::function<int(const Command&, const std::vector<std::string>&)>;

// Checks those words before the handler runs.
using ArgumentRule = std::function<brisko::Error(const Command&, const std::vector<std::string>&)>;

// Exactly n words: "accepts %d arg(s), received %d".
ArgumentRule ExactArgs(int n);
// No words at all: "unknown command %q for %q" naming the first one.
ArgumentRule NoArgs();

struct Command {
  std::string use{};                        // use line; its first word is the command's name
  std::string summary{};                    // one line, shown in listings
  std::string description{};                // long description; the summary stands in when empty
  std::string epilogue{};                   // shown in help after the option tables
  ArgumentRule args{};                      // empty: any words are accepted
  Handler run{};                            // empty: the command only shows its help
  std::vector<Option> options{};            // for this command alone
  std::vector<Option> inherited_options{};  // for this command and all below it
  std::vector<Command> children{};
  std::vector<std::string> aliases{};  // other names that select the command
  std::string version{};               // not empty: the command offers --version
  bool hidden = false;                 // never listed in help or completion
  bool flags_in_use_line = true;       // append " [flags]" to the use line
  bool raw_words = false;              // the handler gets every word unparsed

  // Linked by Execute before anything reads the tree; null at the root.
  const Command* parent = nullptr;

  std::string_view Name() const;
  // The names from the root down to this command, joined by spaces.
  std::string Path() const;
  const Command& Root() const;
  bool HasName(std::string_view word) const;
  // Listed in help and offered by completion.
  bool Listed() const;
  bool HasListedChildren() const;
};

}  // namespace cli
