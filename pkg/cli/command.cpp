#include "pkg/cli/command.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "pkg/text/quote.hpp"

namespace cli {

Option TextOption(std::string name, char shorthand, std::string usage, std::string* target) {
  return Option{.name = std::move(name),
                .shorthand = shorthand,
                .usage = std::move(usage),
                .kind = OptionKind::kText,
                .text = target,
                .default_text = *target};
}

Option BoolOption(std::string name, char shorthand, std::string usage, bool* target) {
  return Option{.name = std::move(name),
                .shorthand = shorthand,
                .usage = std::move(usage),
                .kind = OptionKind::kBool,
                .flag = target};
}

Option TakingOption(std::string name, std::string value_name, std::string usage,
                    std::function<brisko::Error(std::string_view)> take) {
  return Option{.name = std::move(name),
                .usage = std::move(usage),
                .kind = OptionKind::kText,
                .take = std::move(take),
                .value_name = std::move(value_name)};
}

ArgumentRule ExactArgs(int n) {
  return [n](const Command&, const std::vector<std::string>& words) {
    if (words.size() == static_cast<size_t>(n)) return brisko::Error();
    return brisko::Error::New(fmt::format("accepts {} arg(s), received {}", n, words.size()));
  };
}

ArgumentRule NoArgs() {
  return [](const Command& command, const std::vector<std::string>& words) {
    if (words.empty()) return brisko::Error();
    return brisko::Error::New(fmt::format("unknown command {} for {}", text::Quote(words[0]),
                                          text::Quote(command.Path())));
  };
}

std::string_view Command::Name() const {
  std::string_view line = use;
  return line.substr(0, line.find(' '));
}

std::string Command::Path() const {
  if (parent == nullptr) return std::string(Name());
  return parent->Path() + " " + std::string(Name());
}

const Command& Command::Root() const { return parent == nullptr ? *this : parent->Root(); }

bool Command::HasName(std::string_view word) const {
  return Name() == word || std::find(aliases.begin(), aliases.end(), word) != aliases.end();
}

bool Command::Listed() const { return !hidden && (run || HasListedChildren()); }

bool Command::HasListedChildren() const {
  return std::any_of(children.begin(), children.end(),
                     [](const Command& child) { return child.Listed(); });
}

}  // namespace cli
