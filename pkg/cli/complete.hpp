#pragma once

#include <string>
#include <vector>

#include "pkg/cli/command.hpp"

// The exchange between a shell's completion script and the program:
//
//   program __complete WORD... CURRENT
//
// passes the words after the program name up to the cursor; the last one is
// the word being completed, empty after a blank. The reply on standard output
// is one line per candidate, "candidate" TAB "description" (the bare
// candidate for __completeNoDesc), then a last line ":files" when the word is
// an option's value and the shell should offer file names, ":nofiles" when it
// should offer only the candidates. For a word "--option=value" the
// candidates stand for what follows the "=": the script keeps "--option=".
namespace cli::detail {

inline constexpr const char* kRequestName = "__complete";
inline constexpr const char* kRequestNoDescName = "__completeNoDesc";

struct Choices {
  std::vector<Choice> candidates;
  bool files = false;
};

// What may stand in place of the last word.
Choices CompletionChoices(const Command& root, const std::vector<std::string>& words);

std::string FormatChoices(const Choices& choices, bool descriptions);

}  // namespace cli::detail
