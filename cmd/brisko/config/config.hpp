#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cmd/brisko/config/serve_settings.hpp"
#include "pkg/error/error.hpp"

// What the configuration file holds: the address of the one unit to work on,
// empty when the file names none, and the keys of the units that need one.
struct ConfigType {
  std::string Address;
  // Only the units of this name (as --name); empty: every unit.
  std::string Name;
  // key: the 13 digits of an adapter's sticker, for every unit that needs a
  // key and has none of its own in Keys.
  std::string Key;
  // keys: a unit's address or MAC, as written, to its key, in file order.
  std::vector<std::pair<std::string, std::string>> Keys;
  // uuid: the terminal UUID as 32 lower-case hex digits; empty: none given.
  std::string Uuid;
  // serve: what it says of listen, interval and rediscover; unset: nothing.
  std::optional<std::optional<ListenAddress>> Listen;
  std::optional<std::chrono::milliseconds> Interval;
  std::optional<std::chrono::milliseconds> Rediscover;
};

// Whether the file must exist: the default one may be missing, a path the
// user named may not.
enum class ConfigPresence { kOptional, kRequired };

// A file's record, and a line for each top-level key the tool does not read
// (a typo of a key must not pass unnoticed).
struct LoadedConfig {
  ConfigType config;
  std::vector<std::string> warnings;
};

// Reads the YAML configuration file at path. A missing optional file gives
// an empty record; any other read failure gives `Cannot read "PATH": reason`,
// a document that is no mapping of unique keys, or an `address` that is not
// plain text, `Unmarshal error: reason`, and an address that names no unit
// `address "TEXT" is not ...` (a unit under keys: that is neither a MAC nor
// such an address: `keys: unit "TEXT" at line L, column C is not ...`; a
// serve: value that --listen, --interval or --rediscover would refuse:
// `serve: listen "TEXT" at line L, column C: reason`). No message shows a
// key.
std::pair<LoadedConfig, brisko::Error> LoadConfig(const std::string& path, ConfigPresence presence);

// LoadConfig for the run: gives the record, and writes each warning as a
// WARN line of the console log.
std::pair<ConfigType, brisko::Error> ReadConfigForRun(const std::string& path,
                                                      ConfigPresence presence);

// ReadConfigForRun's address.
std::pair<std::string, brisko::Error> read_yaml_config(
    const std::string& path, ConfigPresence presence = ConfigPresence::kOptional);
