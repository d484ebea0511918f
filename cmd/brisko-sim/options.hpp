#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/brisko-sim/control.hpp"
#include "cmd/brisko-sim/faults.hpp"
#include "cmd/brisko-sim/unit.hpp"
#include "pkg/error/error.hpp"

namespace sim {

struct Options {
  std::string listen_host = "127.0.0.1";  // an IP address, no name
  uint16_t listen_port = 8080;
  bool udp = false;
  uint16_t udp_port = 30050;
  Identity identity;  // mac empty: made from the seed
  std::optional<uint64_t> seed;
  bool placeholders = true;
  ControlSettings settings;  // the defaults with --state applied
  Faults faults;
  bool verbose = false;
  bool help = false;
};

// Reads the command line, program name left out. Options take their value
// as "--name value" or "--name=value"; the error names the faulty one.
brisko::Error ParseOptions(const std::vector<std::string_view>& args, Options& options);

// What --help prints.
std::string_view HelpText();

}  // namespace sim
