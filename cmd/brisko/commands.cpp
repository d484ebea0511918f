#include "cmd/brisko/commands.hpp"

#include "cmd/brisko/run_driver.hpp"
#include "cmd/brisko/settings.hpp"
#include "cmd/brisko/version.hpp"

cli::Command briskoCmd() {
  Settings& s = settings();
  cli::Command root{
      .use = "brisko",
      .summary = "Control Daikin AC devices",
      .description = "Searches for Daikin Air Conditioners and manage them.",
      .args = cli::ExactArgs(0),
      .inherited_options =
          {
              cli::TextOption("address", 'a', "Daikin aircon address", &s.address),
              cli::TextOption("config", 'c', "configuration file", &s.configFile),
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
              cli::TextOption("temperature", 't', "Target temperature", &s.newTemperature),
              cli::TextOption("mode", 'm',
                              "Operating mode (0=Auto, 2=Dehumidify, 3=Cool, 4=Heat, 6=Fan)",
                              &s.newMode),
              cli::TextOption(
                  "fan", 'f',
                  "Fan speed (A=Auto, B=Silent, 3=Fan1, 4=Fan2, 5=Fan3, 6=Fan4, 7=Fan5)",
                  &s.newFan),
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

void devStatus(const cli::Command&, const std::vector<std::string>&) { runBriskoCmd(kStatus); }
void powerOn(const cli::Command&, const std::vector<std::string>&) { runBriskoCmd(kPowerOn); }
void powerOff(const cli::Command&, const std::vector<std::string>&) { runBriskoCmd(kPowerOff); }
