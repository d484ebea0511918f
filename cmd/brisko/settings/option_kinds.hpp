#pragma once

// The kinds of option the settings are given by, on top of pkg/cli's: text
// that completion leaves to the user, a code with its names, and one of a
// few words.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/cli/command.hpp"

// A value that completion leaves to the user: no file name fits.
cli::Option FreeTextFlag(std::string name, char shorthand, std::string usage, std::string* target);

// A code the unit takes, stored as given: the usage lists the codes with
// their names, "what (code=name, ...)", and completion offers them.
cli::Option ChoiceFlag(std::string name, char shorthand, std::string_view what,
                       std::vector<cli::Choice> choices, std::string* target);

// An option whose value must be one of `choices`, refused before any unit
// is contacted with "want " + want; `set` takes each value given.
cli::Option OneOfFlag(std::string name, std::string usage, std::string_view want,
                      std::vector<cli::Choice> choices, std::function<void(std::string_view)> set);
