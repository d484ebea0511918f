#include "cmd/brisko/command_line/commands.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <functional>
#include <string_view>
#include <utility>

#include "cmd/brisko/command_line/run_command.hpp"
#include "cmd/brisko/config/action.hpp"
#include "cmd/brisko/config/adapter_key.hpp"
#include "cmd/brisko/config/settings.hpp"
#include "cmd/brisko/config/unit_address.hpp"
#include "cmd/brisko/config/version.hpp"
#include "pkg/text/duration.hpp"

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

// An option whose value must be one of `choices`, refused before any unit
// is contacted; `set` takes each value given.
cli::Option OneOfFlag(std::string name, std::string usage, std::string_view want,
                      std::vector<cli::Choice> choices, std::function<void(std::string_view)> set) {
  auto take = [want = std::string(want), choices, set = std::move(set)](std::string_view value) {
    for (const cli::Choice& choice : choices) {
      if (choice.value != value) continue;
      set(value);
      return brisko::Error();
    }
    return brisko::Error::New("want " + want);
  };
  cli::Option option = cli::TakingOption(name, "", std::move(usage), std::move(take));
  option.completes = cli::ValueCompletion::kChoices;
  option.choices = std::move(choices);
  return option;
}

std::vector<cli::Choice> SwingChoices() {
  return {{std::string(daikin::kSwingNames[0]), "louvre still"},
          {std::string(daikin::kSwingNames[1]), "up and down"},
          {std::string(daikin::kSwingNames[2]), "left and right"},
          {std::string(daikin::kSwingNames[3]), "up and down, left and right"}};
}

std::vector<cli::Choice> DemandChoices() {
  std::vector<cli::Choice> choices = {{"off", "no cap"}};
  for (int cap = daikin::kLeastDemandCap; cap <= daikin::kMostDemandCap;
       cap += daikin::kDemandCapStep) {
    choices.push_back({std::to_string(cap), fmt::format("at most {} percent", cap)});
  }
  return choices;
}

// --powerful, --econo, --streamer: on or off.
cli::Option SpecialModeFlag(daikin::SpecialMode mode, std::string usage,
                            daikin::FeatureSettings& features) {
  return OneOfFlag(
      std::string(daikin::NameOf(mode)), std::move(usage), "on or off", {{"on", ""}, {"off", ""}},
      [mode, &features](std::string_view value) { features.Of(mode) = value == "on"; });
}

cli::Option SwingFlag(daikin::FeatureSettings& features) {
  return OneOfFlag("swing", "louvre swing: off, vertical, horizontal or both",
                   "off, vertical, horizontal or both", SwingChoices(),
                   [&features](std::string_view value) {
                     for (std::size_t code = 0; code < daikin::kSwingNames.size(); ++code) {
                       if (daikin::kSwingNames[code] == value) {
                         features.Swing = static_cast<std::int64_t>(code);
                       }
                     }
                   });
}

cli::Option DemandFlag(daikin::FeatureSettings& features) {
  return OneOfFlag("demand", "demand control: off, or a cap of 40 to 100 percent in steps of 5",
                   "off, or a cap of 40 to 100 percent in steps of 5", DemandChoices(),
                   [&features](std::string_view value) {
                     features.DemandCap = value == "off" ? 0 : std::stoi(std::string(value));
                   });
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

brisko::Error takeOutput(OutputFormat* target, std::string_view name) {
  std::optional<OutputFormat> format = OutputFormatNamed(name);
  if (!format) return brisko::Error::New("want text, json or prometheus");
  *target = *format;
  return {};
}

cli::Option OutputFlag(OutputFormat* target) {
  cli::Option option =
      cli::TakingOption("output", "", "output format: text, json or prometheus",
                        [target](std::string_view name) { return takeOutput(target, name); });
  option.shorthand = 'o';
  option.default_text = "text";
  option.completes = cli::ValueCompletion::kChoices;
  option.choices = {{"text", "status blocks and switching lines"},
                    {"json", "one JSON object per unit"},
                    {"prometheus", "the Prometheus text exposition (status only)"}};
  return option;
}

// Some adapters fail when polled too often.
constexpr std::chrono::seconds kShortestWatch{5};

// The shortest watch: 5s, or for the tests what BRISKO_TEST_WATCH_FLOOR says
// (a duration of at least 1ms), so that they need not wait five seconds a
// round.
std::chrono::milliseconds shortestWatch(std::string& shown) {
  shown = "5s";
  const char* floor = std::getenv("BRISKO_TEST_WATCH_FLOOR");
  std::chrono::milliseconds lowered{0};
  if (floor == nullptr || text::ParseDuration(floor, lowered) ||
      lowered < std::chrono::milliseconds(1)) {
    return kShortestWatch;
  }
  shown = floor;
  return lowered;
}

brisko::Error takeWatch(std::optional<std::chrono::milliseconds>* target, std::string_view text) {
  std::chrono::milliseconds every{0};
  if (auto err = text::ParseDuration(text, every)) return err;
  std::string shown;
  if (every < shortestWatch(shown)) return brisko::Error::New("at least " + shown);
  *target = every;
  return {};
}

cli::Option WatchFlag(std::optional<std::chrono::milliseconds>* target) {
  cli::Option option =
      cli::TakingOption("watch", "duration", "read again every DURATION, at least 5s",
                        [target](std::string_view text) { return takeWatch(target, text); });
  option.completes = cli::ValueCompletion::kNothing;
  return option;
}

// on and off take no words, and write no Prometheus exposition: that is of
// readings, and a switch has none.
cli::ArgumentRule SwitchArgs() {
  return [](const cli::Command& command, const std::vector<std::string>& words) {
    if (auto err = cli::ExactArgs(0)(command, words)) return err;
    if (settings().output == OutputFormat::kPrometheus) {
      return brisko::Error::New(
          R"(invalid argument "prometheus" for "-o, --output" flag: the prometheus output )"
          "is for status only");
    }
    return brisko::Error();
  };
}

// `on`: a switch's words, and not both of powerful and econo. Units run one
// of them at a time (their adv never shows both); asking for both would
// leave it to the unit which one stays.
cli::ArgumentRule PowerOnArgs() {
  return [](const cli::Command& command, const std::vector<std::string>& words) {
    if (auto err = SwitchArgs()(command, words)) return err;
    const daikin::FeatureSettings& features = settings().features;
    if (features.Powerful == true && features.Econo == true) {
      return brisko::Error::New("--powerful on and --econo on: a unit runs one of them at a time");
    }
    return brisko::Error();
  };
}

// serve answers over HTTP: the outputs of a run do not apply.
cli::ArgumentRule ServeArgs() {
  return [](const cli::Command& command, const std::vector<std::string>& words) {
    if (auto err = cli::ExactArgs(0)(command, words)) return err;
    if (settings().output != OutputFormat::kText) {
      const char* name = settings().output == OutputFormat::kJson ? "json" : "prometheus";
      return brisko::Error::New(fmt::format(
          R"(invalid argument "{}" for "-o, --output" flag: serve writes no output of its own, )"
          "it answers over HTTP",
          name));
    }
    return brisko::Error();
  };
}

cli::Option ListenFlag(Settings& s) {
  cli::Option option =
      cli::TakingOption("listen", "string", "serve HTTP here, or off", [&s](std::string_view text) {
        if (auto err = ParseListen(text, s.serve.listen)) return err;
        s.serveGiven.listen = true;
        return brisko::Error();
      });
  option.default_text = std::string(kDefaultListen);
  option.completes = cli::ValueCompletion::kNothing;
  return option;
}

// --interval and --rediscover: how often, at least the floor.
cli::Option EveryFlag(std::string name, std::string usage, std::chrono::milliseconds* target,
                      bool* given) {
  cli::Option option = cli::TakingOption(std::move(name), "duration", std::move(usage),
                                         [target, given](std::string_view text) {
                                           if (auto err = ParseServeEvery(text, *target))
                                             return err;
                                           *given = true;
                                           return brisko::Error();
                                         });
  option.completes = cli::ValueCompletion::kNothing;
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

// The error shows no more of the key than its first two digits: a key with
// one digit wrong is almost the key.
cli::Option KeyFlag(std::string* target) {
  cli::Option option =
      FreeTextFlag("key", 'k', "key on the adapter's sticker (units that need HTTPS)", target);
  option.take = [target](std::string_view key) {
    if (auto err = CheckAdapterKey(key)) return err;
    *target = key;
    return brisko::Error();
  };
  option.shown = MaskedKey;
  return option;
}

// Zone names live on the units: completion offers none. An empty name (an
// unset variable) is refused, as it names no zone.
cli::Option ZoneFlag(std::vector<std::string>* target) {
  cli::Option option =
      cli::TakingOption("zone", "stringArray", "zone of an AirBase unit (repeatable)",
                        [target](std::string_view name) {
                          if (name.empty()) {
                            return brisko::Error::New("empty zone name");
                          }
                          target->emplace_back(name);
                          return brisko::Error();
                        });
  option.completes = cli::ValueCompletion::kNothing;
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
              KeyFlag(&s.key),
              FreeTextFlag("name", '\0', "only the units with this name", &s.name),
              OutputFlag(&s.output),
              cli::BoolOption("quiet", 'q', "don't print any informative messages", &s.Quiet),
              cli::BoolOption("verbose", 'v', "become really verbose in printing messages",
                              &s.Verbose),
          },
      .version = kVersion,
  };
  root.children.push_back(DevStatusCmd());
  root.children.push_back(PowerOnCmd());
  root.children.push_back(PowerOffCmd());
  root.children.push_back(ServeCmd());
  return root;
}

cli::Command DevStatusCmd() {
  return cli::Command{
      .use = "status",
      .summary = "Current status of daikin aircon",
      .args = cli::ExactArgs(0),
      .run = devStatus,
      .options = {WatchFlag(&settings().watch)},
  };
}

cli::Command PowerOnCmd() {
  Settings& s = settings();
  return cli::Command{
      .use = "on",
      .summary = "Power on daikin aircon",
      .args = PowerOnArgs(),
      .run = powerOn,
      .options =
          {
              FreeTextFlag("temperature", 't', "Target temperature", &s.newTemperature),
              ChoiceFlag("mode", 'm', "Operating mode", kModes, &s.newMode),
              ChoiceFlag("fan", 'f', "Fan speed", kFans, &s.newFan),
              SwingFlag(s.features),
              SpecialModeFlag(daikin::SpecialMode::kPowerful, "powerful mode: on or off",
                              s.features),
              SpecialModeFlag(daikin::SpecialMode::kEcono, "econo mode: on or off", s.features),
              SpecialModeFlag(daikin::SpecialMode::kStreamer, "streamer: on or off", s.features),
              DemandFlag(s.features),
              ZoneFlag(&s.zones),
          },
  };
}

cli::Command PowerOffCmd() {
  Settings& s = settings();
  return cli::Command{
      .use = "off",
      .summary = "Power off daikin aircon",
      .args = SwitchArgs(),
      .run = powerOff,
      .options = {ZoneFlag(&s.zones)},
  };
}

cli::Command ServeCmd() {
  Settings& s = settings();
  return cli::Command{
      .use = "serve",
      .summary = "Serve the units' readings over HTTP for Prometheus",
      .args = ServeArgs(),
      .run = serveUnits,
      .options =
          {
              ListenFlag(s),
              EveryFlag("interval", "read each unit every DURATION, at least 10s (default 1m0s)",
                        &s.serve.interval, &s.serveGiven.interval),
              EveryFlag("rediscover", "run discovery every DURATION (default 5m0s)",
                        &s.serve.rediscover, &s.serveGiven.rediscover),
          },
  };
}

int devStatus(const cli::Command&, const std::vector<std::string>&) {
  return runBriskoCmd(kStatus);
}
int powerOn(const cli::Command&, const std::vector<std::string>&) { return runBriskoCmd(kPowerOn); }
int powerOff(const cli::Command&, const std::vector<std::string>&) {
  return runBriskoCmd(kPowerOff);
}
int serveUnits(const cli::Command&, const std::vector<std::string>&) {
  return runBriskoCmd(kServe);
}
