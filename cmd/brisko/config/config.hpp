#pragma once

// The configuration file: read within its bound, decoded against the keys
// the settings declare, with a warning for each key no setting has.

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cmd/brisko/config/file_key.hpp"
#include "pkg/error/error.hpp"

// Whether the file must exist: the default one may be missing, a path the
// user named may not.
enum class ConfigPresence { kOptional, kRequired };

namespace config {

// Reads the YAML configuration file at path, handing the value of each of
// keys to it (see Decode), and gives a line for each top-level key that
// none of keys names (a typo of a key must not pass unnoticed). A missing
// optional file takes nothing; any other read failure gives `Cannot read
// "PATH": reason`, a document that is no mapping of unique keys, or whose
// value a key refuses, `Unmarshal error: reason`, and a value that fails
// its key's check that check's error.
std::pair<std::vector<std::string>, brisko::Error> Load(const std::string& path,
                                                        ConfigPresence presence,
                                                        std::span<const FileKey> keys);

}  // namespace config
