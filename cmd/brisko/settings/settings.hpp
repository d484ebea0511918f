#pragma once

// What a run is asked to do, from the command line and the configuration
// file, handed down to the run.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/discovery/sweep_range.hpp"
#include "api/features.hpp"
#include "cmd/brisko/config/serve_settings.hpp"
#include "cmd/brisko/output/output_format.hpp"

// The configuration file read when --config names none; only it may be
// missing.
inline constexpr std::string_view kDefaultConfigFile = "config.yaml";

// What a run is asked to do: filled by the command line before its handler
// runs, then by the configuration file where the command line left a
// setting, and handed down to the run from there.
struct Settings {
  std::string address;
  std::string configFile{kDefaultConfigFile};
  bool configFileGiven = false;  // by --config: then the file must exist
  std::string key;               // the 13 digits of an adapter's sticker
  bool Quiet = false;
  // --trust-new: secure units met for the first time are trusted.
  bool trustNew = false;
  bool Verbose = false;
  std::string newTemperature;
  std::string newMode;
  std::string newFan;
  const OutputFormat* output = &OutputFormats().front();
  // Only the units of this name; empty: every unit.
  std::string name;
  // status reads again every so often until a signal; empty: once.
  std::optional<std::chrono::milliseconds> watch;
  // --swing, --powerful, --econo, --streamer, --demand.
  daikin::FeatureSettings features;
  // --zone, as given, in the order given.
  std::vector<std::string> zones;
  // clock --force: set every unit's clock, also where the unit says it is
  // set.
  bool forceClock = false;
  // keys: a unit's address or MAC, as written, to its key, in file order.
  std::vector<std::pair<std::string, std::string>> keys;
  // uuid: the terminal UUID as 32 lower-case hex digits; empty: none given.
  std::string uuid;
  // --subnet and subnets: ranges to sweep beside the broadcast, in the order
  // given, the command line's first.
  std::vector<daikin::SweepRange> subnets;
  // serve's --listen, --interval and --rediscover, or serve: of the file,
  // and which of them were given there.
  ServeSettings serve;
  ServeGiven serveGiven;
};
