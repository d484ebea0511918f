#include "cmd/brisko/command_line/commands.hpp"

#include <fmt/format.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "cmd/brisko/config/version.hpp"
#include "cmd/brisko/settings/setting_table.hpp"

namespace {

// status and energy take no words.
cli::ArgumentRule statusArgs(const Settings&) { return cli::ExactArgs(0); }

// on, off and clock take no words, and write only the formats that
// switches have.
cli::ArgumentRule switchArgs(const Settings& s) {
  return [&s](const cli::Command& command, const std::vector<std::string>& words) {
    if (auto err = cli::ExactArgs(0)(command, words)) return err;
    if (!s.output->switches) {
      return brisko::Error::New(fmt::format(
          R"(invalid argument "{0}" for "-o, --output" flag: the {0} output is for status and energy)",
          s.output->name));
    }
    return brisko::Error();
  };
}

// on: a switch's words, and not both of powerful and econo. Units run one of
// them at a time (their adv never shows both); asking for both would leave
// it to the unit which one stays.
cli::ArgumentRule powerOnArgs(const Settings& s) {
  return [&s](const cli::Command& command, const std::vector<std::string>& words) {
    if (auto err = switchArgs(s)(command, words)) return err;
    if (s.features.Powerful == true && s.features.Econo == true) {
      return brisko::Error::New("--powerful on and --econo on: a unit runs one of them at a time");
    }
    return brisko::Error();
  };
}

// Every command works on units: an address names the one unit and
// discovers nothing, so ranges to sweep beside it contradict it; and the
// ranges together stay within what is swept.
cli::ArgumentRule unitArgs(cli::ArgumentRule words, const Settings& s) {
  return [words = std::move(words), &s](const cli::Command& command,
                                        const std::vector<std::string>& given) {
    if (auto err = words(command, given)) return err;
    if (s.subnets.empty()) return brisko::Error();
    if (!s.address.empty()) {
      return brisko::Error::New(
          "--subnet with --address: an address names the one unit to work on, and nothing is "
          "discovered");
    }
    if (auto err = daikin::CheckSweepRanges(s.subnets)) {
      return brisko::Error::New("--subnet: " + err.Message());
    }
    return brisko::Error();
  };
}

// serve answers over HTTP: a run's output formats are not its own; and no
// person watches it to vouch for a new unit.
cli::ArgumentRule serveArgs(const Settings& s) {
  return [&s](const cli::Command& command, const std::vector<std::string>& words) {
    if (auto err = cli::ExactArgs(0)(command, words)) return err;
    if (s.trustNew) {
      return brisko::Error::New(
          "--trust-new and serve: a service trusts no unit met for the first time; trust it with "
          "a run of brisko status --trust-new");
    }
    if (s.output != &OutputFormats().front()) {
      return brisko::Error::New(
          fmt::format(R"(invalid argument "{}" for "-o, --output" flag: serve writes no output )"
                      "of its own, it answers over HTTP",
                      s.output->name));
    }
    return brisko::Error();
  };
}

// The subcommands, one for each action, in the order help lists them; their
// options come from the setting table.
struct CommandEntry {
  Action action;
  std::string_view summary;
  cli::ArgumentRule (*args)(const Settings& settings);
};

constexpr std::array kCommands = {
    CommandEntry{Action::kStatus, "Current status of daikin aircon", statusArgs},
    CommandEntry{Action::kPowerOn, "Power on daikin aircon", powerOnArgs},
    CommandEntry{Action::kPowerOff, "Power off daikin aircon", switchArgs},
    CommandEntry{Action::kClock, "Set the units' clocks to this machine's time", switchArgs},
    CommandEntry{Action::kEnergy, "Energy each unit used per day and per month", statusArgs},
    CommandEntry{Action::kServe, "Serve the units' readings over HTTP for Prometheus", serveArgs},
};

cli::Command commandOf(const CommandEntry& entry, Settings& s, const RunCommand& run) {
  return cli::Command{
      .use = std::string(CommandName(entry.action)),
      .summary = std::string(entry.summary),
      .args = unitArgs(entry.args(s), s),
      .run = [action = entry.action, &s, run](
                 const cli::Command&, const std::vector<std::string>&) { return run(action, s); },
      .options = OptionsOf(entry.action, s),
  };
}

}  // namespace

cli::Command briskoCmd(Settings& s, RunCommand run) {
  cli::Command root{
      .use = "brisko",
      .summary = "Control Daikin AC devices",
      .description = "Searches for Daikin Air Conditioners and manage them.",
      .args = cli::ExactArgs(0),
      .inherited_options = RootOptions(s),
      .version = kVersion,
  };
  for (const CommandEntry& entry : kCommands) root.children.push_back(commandOf(entry, s, run));
  return root;
}
