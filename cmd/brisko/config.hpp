#pragma once

#include <string>
#include <utility>
#include <vector>

#include "pkg/error/error.hpp"

// What the configuration file holds: the address of the one unit to work on,
// empty when the file names none, and the keys of the units that need one.
struct ConfigType {
  std::string Address;
  // key: the 13 digits of an adapter's sticker, for every unit that needs a
  // key and has none of its own in Keys.
  std::string Key;
  // keys: a unit's address or MAC, as written, to its key, in file order.
  std::vector<std::pair<std::string, std::string>> Keys;
  // uuid: the terminal UUID as 32 lower-case hex digits; empty: none given.
  std::string Uuid;
};

// Reads the YAML configuration file at path. A file that does not exist is no
// error and gives an empty address; any other read failure gives
// `Cannot read "PATH": reason`, a document that is no mapping of unique keys
// `Unmarshal error: reason`.
std::pair<std::string, brisko::Error> read_yaml_config(const std::string& path);

// The same, with every key the file holds. A key that is not 13 digits, a
// uuid that is not 32 hex digits, or a keys: that is not a mapping of unit
// addresses or MACs to keys is an `Unmarshal error` that never shows the
// key.
std::pair<ConfigType, brisko::Error> ReadConfig(const std::string& path);
