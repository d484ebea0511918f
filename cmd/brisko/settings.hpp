#pragma once

#include <string>

// The tool's process-wide settings: written by the command line before any
// handler runs, read afterwards (the run driver alone may fill `address` from
// the configuration file).
struct Settings {
  std::string address;
  std::string configFile = "config.yaml";
  std::string key;  // --key: the 13 digits of an adapter's sticker
  bool Quiet = false;
  bool Verbose = false;
  std::string newTemperature;
  std::string newMode;
  std::string newFan;
};

Settings& settings();
