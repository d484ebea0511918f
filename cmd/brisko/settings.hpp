#pragma once

#include <string>
#include <string_view>

// The tool's process-wide settings: written by the command line before any
// handler runs, read afterwards (the run driver alone may fill `address` from
// the configuration file).
// The configuration file read when --config names none; only it may be
// missing.
inline constexpr std::string_view kDefaultConfigFile = "config.yaml";

struct Settings {
  std::string address;
  std::string configFile{kDefaultConfigFile};
  bool configFileGiven = false;  // by --config: then the file must exist
  bool Quiet = false;
  bool Verbose = false;
  std::string newTemperature;
  std::string newMode;
  std::string newFan;
};

Settings& settings();
