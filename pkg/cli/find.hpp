#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pkg/cli/command.hpp"
#include "pkg/cli/option_set.hpp"

namespace cli::detail {

struct Found {
  const Command* command;
  std::vector<std::string> words;  // the words given, less the command names taken
};

// Walks down from root: the first word that is neither an option nor an
// option's value selects the child of that name; a word that names no child,
// "--" or the end of the words stops the walk. Never fails.
Found FindCommand(const Command& root, const std::vector<std::string>& words);

// The index of the first word that could name a command, or words.size().
// An option word without "=" is taken to consume the next word unless it
// names a boolean option in known.
size_t FirstPlainWord(const OptionSet& known, const std::vector<std::string>& words);

// "-" alone is an ordinary word.
inline bool IsOptionWord(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

}  // namespace cli::detail
