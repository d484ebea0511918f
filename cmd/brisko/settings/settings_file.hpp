#pragma once

// The configuration file read into settings, by the keys of the setting
// table.

#include <string>
#include <utility>
#include <vector>

#include "cmd/brisko/config/config.hpp"
#include "cmd/brisko/settings/settings.hpp"
#include "pkg/error/error.hpp"

// What a file sets, and a line for each top-level key the tool does not
// read (a typo of a key must not pass unnoticed).
struct LoadedConfig {
  Settings config;
  std::vector<std::string> warnings;
};

// Reads the YAML configuration file at path. A missing optional file gives
// no settings; any other read failure gives `Cannot read "PATH": reason`,
// a document that is no mapping of unique keys, or an `address` that is not
// plain text, `Unmarshal error: reason`, and an address that names no unit
// `address "TEXT" is not ...` (a unit under keys: that is neither a MAC nor
// such an address: `keys: unit "TEXT" at line L, column C is not ...`). No
// message shows a key. On failure the settings are the defaults.
std::pair<LoadedConfig, brisko::Error> LoadConfig(const std::string& path, ConfigPresence presence);

// LoadConfig for the run: gives the settings, and writes each warning as a
// WARN line of the console log.
std::pair<Settings, brisko::Error> ReadConfigForRun(const std::string& path,
                                                    ConfigPresence presence);

// ReadConfigForRun's address.
std::pair<std::string, brisko::Error> read_yaml_config(
    const std::string& path, ConfigPresence presence = ConfigPresence::kOptional);
