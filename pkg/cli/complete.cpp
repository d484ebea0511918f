/*
 * Works out what may replace the word under the cursor on a half-typed command line. The words
 * before the cursor go through the command search; the options of the command it reaches then tell
 * whether the cursor stands on an option's value, after "--", or where an option or command name
 * may go. CompletionChoices fills the candidates or the file marker from that, and FormatChoices
 * turns them into reply lines. The tree's parent links must be set beforehand, since inherited
 * options are gathered through them.
 */
#include "pkg/cli/complete.hpp"

#include <algorithm>
#include <string_view>

#include "pkg/cli/find.hpp"
#include "pkg/cli/option_set.hpp"

namespace cli::detail {
namespace {

// Where the words before the cursor leave the parser.
struct Position {
  const Option* value_of = nullptr;  // the word under the cursor is this option's value
  bool swallowed = false;            // or the value of an option the command does not know
  bool options_ended = false;        // "--" was given
  bool after_plain_word = false;
};

// The word after an option word: free, the value of a declared text option,
// or swallowed as the value of an unknown option (as in the command search).
struct NextWord {
  enum Kind { kFree, kValue, kSwallowed } kind = kFree;
  const Option* option = nullptr;  // for kValue
};

// Decides from the option word alone whether its value lies in the next word. "--output=x" carries
// its value and leaves the next word free; "--output", if declared as a text option, claims it.
// The caller has already set aside "-" and "--", so word has a character after its first dash.
NextWord NextWordAfter(const OptionSet& options, std::string_view word) {
  if (word.starts_with("--")) {
    if (word.find('=') != std::string_view::npos) return {};
    const Option* option = options.FindLong(word.substr(2));
    if (option == nullptr) return {NextWord::kSwallowed};
    return option->kind == OptionKind::kText ? NextWord{NextWord::kValue, option} : NextWord{};
  }
  // Reads a group of letters up to the first that settles the matter. With v a switch and o a text
  // option, "-vo" claims the next word, while in "-ofile" and "-v=true" the value is attached.
  for (size_t at = 1; at < word.size(); ++at) {
    const Option* option = options.FindShort(word[at]);
    if (option == nullptr) return {NextWord::kSwallowed};
    bool last = at + 1 == word.size();
    if (option->kind == OptionKind::kText) {
      return last ? NextWord{NextWord::kValue, option} : NextWord{};
    }
    if (!last && word[at + 1] == '=') return {};
  }
  return {};
}

// The result points into options, so the set must outlive it.
Position PositionAfter(const OptionSet& options, const std::vector<std::string>& words) {
  Position position;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (position.options_ended || !IsOptionWord(word)) {
      position.after_plain_word = true;
      continue;
    }
    if (word == "--") {
      position.options_ended = true;
      continue;
    }
    NextWord next = NextWordAfter(options, word);
    if (next.kind == NextWord::kFree) continue;
    // The option is the last word before the cursor, so its value is the word being completed.
    if (i + 1 == words.size()) {
      position.value_of = next.option;
      position.swallowed = next.kind == NextWord::kSwallowed;
    }
    // The value is skipped unread: in "--output -- x" the "--" belongs to --output and does not
    // end the options.
    ++i;
  }
  return position;
}

// Descriptions travel on one line after a tab.
std::string OneLine(std::string_view text) {
  std::string line(text.substr(0, text.find('\n')));
  std::replace(line.begin(), line.end(), '\t', ' ');
  return line;
}

// What the option declares for its value, starting with typed.
void ValueChoices(const Option& option, std::string_view typed, Choices& choices) {
  switch (option.completes) {
    case ValueCompletion::kFiles:
      choices.files = true;
      return;
    case ValueCompletion::kChoices:
      for (const Choice& choice : option.choices) {
        if (choice.value.starts_with(typed)) {
          choices.candidates.push_back({choice.value, OneLine(choice.description)});
        }
      }
      return;
    case ValueCompletion::kNothing:
      return;
  }
}

// Long names come first, own and inherited merged in name order, then the letters. Typing "-"
// matches both groups, "--" just the long names.
std::vector<Choice> OptionChoices(const OptionSet& options, std::string_view current) {
  std::vector<const Option*> all;
  for (const Option& o : options.own) all.push_back(&o);
  for (const Option& o : options.inherited) all.push_back(&o);
  std::sort(all.begin(), all.end(),
            [](const Option* a, const Option* b) { return a->name < b->name; });

  std::vector<Choice> out;
  for (const Option* o : all) {
    std::string word = "--" + o->name;
    if (word.starts_with(current)) out.push_back({word, OneLine(o->usage)});
  }
  for (const Option* o : all) {
    if (o->shorthand == '\0') continue;
    std::string word = std::string("-") + o->shorthand;
    if (word.starts_with(current)) out.push_back({word, OneLine(o->usage)});
  }
  return out;
}

std::vector<Choice> CommandChoices(const Command& command, std::string_view current) {
  std::vector<Choice> out;
  for (const Command& child : command.children) {
    if (child.Listed() && child.Name().starts_with(current)) {
      out.push_back({std::string(child.Name()), OneLine(child.summary)});
    }
  }
  std::sort(out.begin(), out.end(),
            [](const Choice& a, const Choice& b) { return a.value < b.value; });
  return out;
}

}  // namespace

Choices CompletionChoices(const Command& root, const std::vector<std::string>& words) {
  std::string current = words.empty() ? "" : words.back();
  std::vector<std::string> before(words.begin(), words.end() - (words.empty() ? 0 : 1));

  // The word being completed is left out of the search: with the cursor still on "run", that word
  // is a prefix to match, not a command to enter.
  Found found = FindCommand(root, before);
  OptionSet options = CommandOptions(*found.command, nullptr, nullptr);
  Position position = PositionAfter(options, found.words);

  Choices choices;
  size_t equals = current.find('=');
  // Tested first, since a value may itself begin with "-".
  if (position.value_of != nullptr) {
    ValueChoices(*position.value_of, current, choices);
  } else if (position.swallowed || position.options_ended) {
    // An ordinary word, or the value of an unknown option: nothing is declared for it.
  } else if (current.starts_with("--") && equals != std::string::npos) {
    // For "--output=fi", equals is 8: the name is the 6 characters from index 2, and "fi" is what
    // the choices must start with.
    const Option* option = options.FindLong(std::string_view(current).substr(2, equals - 2));
    if (option != nullptr && option->kind == OptionKind::kText) {
      ValueChoices(*option, std::string_view(current).substr(equals + 1), choices);
    }
  } else if (current.starts_with("-")) {
    choices.candidates = OptionChoices(options, current);
  } else if (!position.after_plain_word) {
    choices.candidates = CommandChoices(*found.command, current);
  }
  return choices;
}

std::string FormatChoices(const Choices& choices, bool descriptions) {
  std::string out;
  for (const Choice& c : choices.candidates) {
    out += c.value;
    if (descriptions && !c.description.empty()) out += "\t" + c.description;
    out += '\n';
  }
  out += choices.files ? ":files\n" : ":nofiles\n";
  return out;
}

}  // namespace cli::detail
