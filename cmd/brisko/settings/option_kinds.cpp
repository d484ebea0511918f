#include "cmd/brisko/settings/option_kinds.hpp"

#include <utility>

namespace {

// "what (code=name, ...)"
std::string withChoices(std::string_view what, const std::vector<cli::Choice>& choices) {
  std::string usage = std::string(what) + " (";
  for (const cli::Choice& choice : choices) {
    if (&choice != &choices.front()) usage += ", ";
    usage += choice.value + "=" + choice.description;
  }
  return usage + ")";
}

}  // namespace

cli::Option FreeTextFlag(std::string name, char shorthand, std::string usage, std::string* target) {
  cli::Option option = cli::TextOption(std::move(name), shorthand, std::move(usage), target);
  option.completes = cli::ValueCompletion::kNothing;
  return option;
}

cli::Option ChoiceFlag(std::string name, char shorthand, std::string_view what,
                       std::vector<cli::Choice> choices, std::string* target) {
  cli::Option option =
      cli::TextOption(std::move(name), shorthand, withChoices(what, choices), target);
  option.completes = cli::ValueCompletion::kChoices;
  option.choices = std::move(choices);
  return option;
}

cli::Option OneOfFlag(std::string name, std::string usage, std::string_view want,
                      std::vector<cli::Choice> choices, std::function<void(std::string_view)> set) {
  auto take = [want = std::string(want), choices, set = std::move(set)](std::string_view value) {
    for (const cli::Choice& choice : choices) {
      if (choice.value != value) continue;
      set(value);
      return brisko::Error();
    }
    return brisko::Error::New("want " + want);
  };
  cli::Option option = cli::TakingOption(name, "", std::move(usage), std::move(take));
  option.completes = cli::ValueCompletion::kChoices;
  option.choices = std::move(choices);
  return option;
}
