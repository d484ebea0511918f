#pragma once

#include <string>
#include <vector>

// The tool's process-wide settings: written by the command line before any
// handler runs, read afterwards (the run driver alone may fill `address` from
// the configuration file).
struct Settings {
  std::string address;
  std::string configFile = "config.yaml";
  bool Quiet = false;
  bool Verbose = false;
  std::string newTemperature;
  std::string newMode;
  std::string newFan;
  // --zone, as given, in the order given.
  std::vector<std::string> zones;
};

Settings& settings();
