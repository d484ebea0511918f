#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cmd/brisko-sim/control.hpp"
#include "cmd/brisko-sim/faults.hpp"
#include "cmd/brisko-sim/features.hpp"
#include "cmd/brisko-sim/unit.hpp"
#include "pkg/cli/command.hpp"

namespace sim {

struct Options {
  std::string listen_host = "127.0.0.1";  // an IP address, no name
  uint16_t listen_port = 8080;
  bool udp = false;
  uint16_t udp_port = 30050;
  Identity identity;            // mac empty: made from the seed
  bool firmware_given = false;  // else the protocol's default firmware
  std::optional<uint64_t> seed;
  bool placeholders = true;
  ControlSettings settings;             // the defaults with --state applied
  Model model;                          // --caps and --louvre
  ClockState clock = ClockState::kSet;  // --clock
  // --clock's local time to start at; none: the host's.
  std::optional<LocalTime> clock_start;
  std::vector<std::string> zones;  // --zones, for --protocol airbase
  Faults faults;
  std::string key;          // --protocol secure: the 13 digits of the sticker
  bool keep_alive = false;  // --protocol secure: HTTP/1.1 kept alive, not 1.0
  std::string state_dir;    // --protocol secure: where the key and certificate are kept
  bool verbose = false;
};

// brisko-sim's command line: each option is checked and written into
// `options` as it is read, and `run` is called once the whole line has been
// read. The help and usage texts are made from this one declaration.
cli::Command SimCommand(Options& options, std::function<int()> run);

}  // namespace sim
