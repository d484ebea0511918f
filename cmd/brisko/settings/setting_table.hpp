#pragma once

// Every setting of a run, declared once: the option that gives it and the
// commands the option is for, the key of the configuration file that gives
// it, and which of the two wins. The command tree, the file's decoder and
// the run all read this one table, so a new setting is one entry of it.

#include <concepts>
#include <span>
#include <vector>

#include "cmd/brisko/config/action.hpp"
#include "cmd/brisko/config/file_key.hpp"
#include "cmd/brisko/settings/settings.hpp"
#include "pkg/cli/command.hpp"

// The commands an option is for: a bit for each Action, or none for an
// option of the root, which every command takes.
using CommandSet = unsigned;
inline constexpr CommandSet kEveryCommand = 0;
constexpr CommandSet CommandsOf(std::same_as<Action> auto... actions) {
  return ((1u << static_cast<unsigned>(actions)) | ...);
}

struct SettingEntry {
  // The option, bound to the settings it fills; null for a key of the file
  // alone.
  cli::Option (*option)(Settings& settings) = nullptr;
  CommandSet commands = kEveryCommand;
  // The key of the file, bound to the settings it fills; null for an option
  // alone.
  config::FileKey (*fileKey)(Settings& file) = nullptr;
  // Puts the file's value into the run's settings where the command line
  // leaves the setting to the file; null for an option alone.
  void (*precedence)(Settings& run, const Settings& file) = nullptr;
};

// The table, in the order of its settings' names: the order in which the
// warning for an unknown key lists the keys, and the file's checks run.
std::span<const SettingEntry> SettingTable();

// The options of the root, which every command takes, bound to settings.
std::vector<cli::Option> RootOptions(Settings& settings);
// The options of the command of an action alone.
std::vector<cli::Option> OptionsOf(Action action, Settings& settings);

// The keys of the file, bound to the settings they fill.
std::vector<config::FileKey> FileKeys(Settings& file);

// The file's settings put into the command line's, by each setting's
// precedence.
void TakeFromFile(Settings& run, const Settings& file);
