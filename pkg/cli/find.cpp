/*
 * Descends the command tree one name at a time, removing each name from the words and rescanning
 * the rest with the options the newly reached command declares.
 */
#include "pkg/cli/find.hpp"

#include <string_view>

namespace cli::detail {
namespace {

bool ConsumesNext(const OptionSet& known, std::string_view word) {
  if (word.find('=') != std::string_view::npos) return false;
  const Option* option = nullptr;
  if (word.starts_with("--")) {
    option = known.FindLong(word.substr(2));
  } else if (word.size() == 2) {
    option = known.FindShort(word[1]);
  } else {
    return false;  // a group of letters, or a letter with its value attached
  }
  // An unknown option counts as taking a value: for "--foo run x" with foo undeclared, "run" is
  // passed over and "x", index 2, is the first plain word.
  return option == nullptr || option->kind != OptionKind::kBool;
}

const Command* FindChild(const Command& command, const std::string& word) {
  for (const Command& child : command.children) {
    if (child.HasName(word)) return &child;
  }
  return nullptr;
}

}  // namespace

size_t FirstPlainWord(const OptionSet& known, const std::vector<std::string>& words) {
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "--") return words.size();
    if (!IsOptionWord(words[i])) return i;
    if (ConsumesNext(known, words[i])) ++i;
  }
  return words.size();
}

Found FindCommand(const Command& root, const std::vector<std::string>& words) {
  Found found{&root, words};
  for (;;) {
    size_t i = FirstPlainWord(DeclaredOptions(*found.command), found.words);
    if (i == found.words.size()) return found;
    const Command* child = FindChild(*found.command, found.words[i]);
    if (child == nullptr) return found;
    // Just the name is removed; options before it stay in place for the found command to parse.
    found.words.erase(found.words.begin() + static_cast<std::ptrdiff_t>(i));
    found.command = child;
  }
}

}  // namespace cli::detail
