/*
 * Collects the options in force at one command by walking its parent links, and looks them up by
 * name or letter. Sets hold copies of the declarations, so the pointers the lookups return last no
 * longer than the set, unchanged, that gave them. CommandOptions adds the built-in switches to
 * what DeclaredOptions gathers.
 */
#include "pkg/cli/option_set.hpp"

#include <algorithm>
#include <string>

namespace cli::detail {
namespace {

bool HasLong(const std::vector<Option>& options, std::string_view name) {
  return std::any_of(options.begin(), options.end(),
                     [&](const Option& o) { return o.name == name; });
}

bool HasShort(const std::vector<Option>& options, char letter) {
  return std::any_of(options.begin(), options.end(),
                     [&](const Option& o) { return o.shorthand == letter; });
}

const Option* Find(const std::vector<Option>& options, auto matches) {
  auto it = std::find_if(options.begin(), options.end(), matches);
  return it == options.end() ? nullptr : &*it;
}

void SortByName(std::vector<Option>& options) {
  std::stable_sort(options.begin(), options.end(),
                   [](const Option& a, const Option& b) { return a.name < b.name; });
}

// A built-in switch takes its usual letter only when the program left it free.
void AddSwitch(OptionSet& set, std::string name, char letter, std::string usage, bool* target) {
  // A program's own option of that name replaces the built-in one, and target is then left unset.
  if (HasLong(set.own, name) || HasLong(set.inherited, name)) return;
  if (HasShort(set.own, letter) || HasShort(set.inherited, letter)) letter = '\0';
  set.own.push_back(BoolOption(std::move(name), letter, std::move(usage), target));
}

}  // namespace

const Option* OptionSet::FindLong(std::string_view name) const {
  auto matches = [&](const Option& o) { return o.name == name; };
  const Option* found = Find(own, matches);
  return found != nullptr ? found : Find(inherited, matches);
}

const Option* OptionSet::FindShort(char letter) const {
  // '\0' marks an option without a letter and must not match a '\0' asked for.
  auto matches = [&](const Option& o) { return o.shorthand != '\0' && o.shorthand == letter; };
  const Option* found = Find(own, matches);
  return found != nullptr ? found : Find(inherited, matches);
}

OptionSet DeclaredOptions(const Command& command) {
  OptionSet set;
  set.own = command.options;
  // The command's inheritable options apply to itself as well; one in options with the same name
  // takes precedence.
  for (const Option& o : command.inherited_options) {
    if (!HasLong(set.own, o.name)) set.own.push_back(o);
  }
  // The nearest command that declares a name wins.
  for (const Command* above = command.parent; above != nullptr; above = above->parent) {
    for (const Option& o : above->inherited_options) {
      // If the parent and the root both declare "config", the parent's is met first and the root's
      // is skipped.
      if (!HasLong(set.own, o.name) && !HasLong(set.inherited, o.name)) {
        set.inherited.push_back(o);
      }
    }
  }
  SortByName(set.own);
  SortByName(set.inherited);
  return set;
}

OptionSet CommandOptions(const Command& command, bool* help, bool* version) {
  OptionSet set = DeclaredOptions(command);
  std::string name(command.Name());
  AddSwitch(set, "help", 'h', "help for " + name, help);
  if (!command.version.empty()) AddSwitch(set, "version", 'v', "version for " + name, version);
  // Sorted again because the switches were appended at the end.
  SortByName(set.own);
  return set;
}

}  // namespace cli::detail
