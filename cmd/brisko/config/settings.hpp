#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/features.hpp"
#include "cmd/brisko/config/output_format.hpp"
#include "cmd/brisko/config/serve_settings.hpp"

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
  std::string key;               // --key: the 13 digits of an adapter's sticker
  bool Quiet = false;
  bool Verbose = false;
  std::string newTemperature;
  std::string newMode;
  std::string newFan;
  OutputFormat output = OutputFormat::kText;
  // Only the units of this name; empty: every unit.
  std::string name;
  // status reads again every so often until a signal; empty: once.
  std::optional<std::chrono::milliseconds> watch;
  // --swing, --powerful, --econo, --streamer, --demand.
  daikin::FeatureSettings features;
  // --zone, as given, in the order given.
  std::vector<std::string> zones;
  // serve's --listen, --interval, --rediscover, and which of them were given.
  ServeSettings serve;
  ServeGiven serveGiven;
};

Settings& settings();
