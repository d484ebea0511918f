#pragma once

#include <string>
#include <utility>

#include "pkg/error/error.hpp"

// What the configuration file holds: the address of the one unit to work on,
// empty when the file names none.
struct ConfigType {
  std::string Address;
};

// Reads the YAML configuration file at path. A file that does not exist is no
// error and gives an empty address; any other read failure gives
// `Cannot read "PATH": reason`, a document that is no mapping of unique keys
// `Unmarshal error: reason`.
std::pair<std::string, brisko::Error> read_yaml_config(const std::string& path);
