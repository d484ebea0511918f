#include "cmd/brisko/commands.hpp"

#include <string_view>
#include <utility>

#include "cmd/brisko/run_driver.hpp"
#include "cmd/brisko/settings.hpp"
#include "cmd/brisko/unit_address.hpp"
#include "cmd/brisko/version.hpp"

namespace {

// The codes a user may give, with their names: in the help text and offered
// by completion.
const std::vector<cli::Choice> kModes = {
    {"0", "Auto"}, {"2", "Dehumidify"}, {"3", "Cool"}, {"4", "Heat"}, {"6", "Fan"},
};
const std::vector<cli::Choice> kFans = {
    {"A", "Auto"}, {"B", "Silent"}, {"3", "Fan1"}, {"4", "Fan2"},
    {"5", "Fan3"}, {"6", "Fan4"},   {"7", "Fan5"},
};

// "what (code=name, ...)"
std::string WithChoices(std::string_view what, const std::vector<cli::Choice>& choices) {
  std::string usage = std::string(what) + " (";
  for (const cli::Choice& choice : choices) {
    if (&choice != &choices.front()) usage += ", ";
    usage += choice.value + "=" + choice.description;
  }
  return usage + ")";
}

cli::Option ChoiceFlag(std::string name, char shorthand, std::string_view what,
                       const std::vector<cli::Choice>& choices, std::string* target) {
  cli::Option option =
      cli::TextOption(std::move(name), shorthand, WithChoices(what, choices), target);
  option.completes = cli::ValueCompletion::kChoices;
  option.choices = choices;
  return option;
}

// A value that completion leaves to the user: no file name fits.
cli::Option FreeTextFlag(std::string name, char shorthand, std::string usage, std::string* target) {
  cli::Option option = cli::TextOption(std::move(name), shorthand, std::move(usage), target);
  option.completes = cli::ValueCompletion::kNothing;
  return option;
}

// `-a "$AC"` with AC unset must not turn into "every unit on the LAN", nor
// `-a 10.1` into a connection to 10.0.0.1.
cli::Option AddressFlag(std::string* target) {
  cli::Option option = FreeTextFlag("address", 'a', "Daikin aircon address", target);
  option.take = [target](std::string_view address) {
    if (address.empty()) {
      return brisko::Error::New("empty address (leave out --address to discover units)");
    }
    if (auto err = CheckUnitAddress(address)) return err;
    *target = address;
    return brisko::Error();
  };
  return option;
}

// `-c "$CFG"` with CFG unset must not fall back to "no file": that is
// discovery, every unit on the LAN. A path given is a file that must exist.
cli::Option ConfigFlag(Settings& s) {
  cli::Option option = cli::TextOption("config", 'c', "configuration file", &s.configFile);
  option.take = [&s](std::string_view path) {
    if (path.empty()) {
      return brisko::Error::New("empty path (leave out --config to read " +
                                std::string(kDefaultConfigFile) + ")");
    }
    s.configFile = path;
    s.configFileGiven = true;
    return brisko::Error();
  };
  return option;
}

}  // namespace

cli::Command briskoCmd() {
  Settings& s = settings();
  cli::Command root{
      .use = "brisko",
      .summary = "Control Daikin AC devices",
      .description = "Searches for Daikin Air Conditioners and manage them.",
      .args = cli::ExactArgs(0),
      .inherited_options =
          {
              AddressFlag(&s.address),
              ConfigFlag(s),
              cli::BoolOption("quiet", 'q', "don't print any informative messages", &s.Quiet),
              cli::BoolOption("verbose", 'v', "become really verbose in printing messages",
                              &s.Verbose),
          },
      .version = kVersion,
  };
  root.children.push_back(DevStatusCmd());
  root.children.push_back(PowerOnCmd());
  root.children.push_back(PowerOffCmd());
  return root;
}

cli::Command DevStatusCmd() {
  return cli::Command{
      .use = "status",
      .summary = "Current status of daikin aircon",
      .args = cli::ExactArgs(0),
      .run = devStatus,
  };
}

cli::Command PowerOnCmd() {
  Settings& s = settings();
  return cli::Command{
      .use = "on",
      .summary = "Power on daikin aircon",
      .args = cli::ExactArgs(0),
      .run = powerOn,
      .options =
          {
              FreeTextFlag("temperature", 't', "Target temperature", &s.newTemperature),
              ChoiceFlag("mode", 'm', "Operating mode", kModes, &s.newMode),
              ChoiceFlag("fan", 'f', "Fan speed", kFans, &s.newFan),
          },
  };
}

cli::Command PowerOffCmd() {
  return cli::Command{
      .use = "off",
      .summary = "Power off daikin aircon",
      .args = cli::ExactArgs(0),
      .run = powerOff,
  };
}

int devStatus(const cli::Command&, const std::vector<std::string>&) {
  return runBriskoCmd(kStatus);
}
int powerOn(const cli::Command&, const std::vector<std::string>&) { return runBriskoCmd(kPowerOn); }
int powerOff(const cli::Command&, const std::vector<std::string>&) {
  return runBriskoCmd(kPowerOff);
}
