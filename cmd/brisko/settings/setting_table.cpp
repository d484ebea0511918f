#include "cmd/brisko/settings/setting_table.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "api/discovery/sweep_range.hpp"
#include "api/values/fan.hpp"
#include "api/values/mode.hpp"
#include "cmd/brisko/config/adapter_key.hpp"
#include "cmd/brisko/config/least_duration.hpp"
#include "cmd/brisko/config/serve_settings.hpp"
#include "cmd/brisko/config/unit_address.hpp"
#include "cmd/brisko/settings/option_kinds.hpp"
#include "pkg/text/quote.hpp"
#include "pkg/text/uuid.hpp"

namespace {

using brisko::Error;
using config::FileKey;
using config::FileShape;
using config::FileValue;

// The option wins where it was given (is not empty), else the file.
template <auto Member>
void optionFirst(Settings& run, const Settings& file) {
  if ((run.*Member).empty()) run.*Member = file.*Member;
}

// --address and address: `-a "$AC"` with AC unset must not turn into "every
// unit on the LAN", nor `-a 10.1` into a connection to 10.0.0.1. Either
// names one unit by the same rule; the file's empty address is discovery,
// as with no file.
cli::Option addressOption(Settings& s) {
  cli::Option option = FreeTextFlag("address", 'a', "Daikin aircon address", &s.address);
  option.take = [&s](std::string_view address) {
    if (address.empty()) {
      return Error::New("empty address (leave out --address to discover units)");
    }
    if (auto err = CheckUnitAddress(address)) return err;
    s.address = address;
    return Error();
  };
  return option;
}

FileKey addressKey(Settings& file) {
  return {.name = "address",
          .take =
              [&file](const FileValue& value) {
                file.address = value.text;
                return Error();
              },
          .check =
              [](const FileValue& value) {
                if (value.text.empty()) return Error();
                if (auto err = CheckUnitAddress(value.text)) {
                  return Error::New("address " + text::Quote(value.text) + " is " + err.Message());
                }
                return Error();
              }};
}

// --config: `-c "$CFG"` with CFG unset must not fall back to "no file":
// that is discovery, every unit on the LAN. A path given is a file that
// must exist.
cli::Option configOption(Settings& s) {
  cli::Option option = cli::TextOption("config", 'c', "configuration file", &s.configFile);
  option.take = [&s](std::string_view path) {
    if (path.empty()) {
      return Error::New("empty path (leave out --config to read " +
                        std::string(kDefaultConfigFile) + ")");
    }
    s.configFile = path;
    s.configFileGiven = true;
    return Error();
  };
  return option;
}

// --key and key:, tried on every unit that needs a key and has none of its
// own. No error shows more of a key than its first two digits: a key with
// one digit wrong is almost the key.
cli::Option keyOption(Settings& s) {
  cli::Option option =
      FreeTextFlag("key", 'k', "key on the adapter's sticker (units that need HTTPS)", &s.key);
  option.take = [&s](std::string_view key) {
    if (auto err = CheckAdapterKey(key)) return err;
    s.key = key;
    return Error();
  };
  option.shown = MaskedKey;
  return option;
}

// A key of the file under a key's name; never part of a message.
Error checkedKey(std::string_view keyName, std::string_view key) {
  if (auto err = CheckAdapterKey(key))
    return Error::New(std::string(keyName) + ": " + err.Message());
  return {};
}

FileKey keyKey(Settings& file) {
  return {.name = "key", .take = [&file](const FileValue& value) {
            if (!value.text.empty()) {
              if (auto err = checkedKey("key", value.text)) return err;
            }
            file.key = value.text;
            return Error();
          }};
}

// keys: a unit, by its address or MAC as written, to its key; a unit is
// named as discovery or --address names it.
FileKey keysKey(Settings& file) {
  return {.name = "keys",
          .shape = FileShape::kTextPairs,
          .pairs = "a mapping of unit addresses or MACs to keys",
          .pairName = "a unit under keys:",
          .unnamed = "is named by its address or MAC",
          .take =
              [&file](const FileValue& value) {
                if (auto err = checkedKey("keys", value.text)) return err;
                file.keys.emplace_back(value.name, value.text);
                return Error();
              },
          .check =
              [](const FileValue& value) {
                if (NormalizedMac(value.name)) return Error();
                if (auto err = CheckUnitAddress(value.name)) {
                  return Error::New("keys: unit " + text::Quote(value.name) + " at " +
                                    std::string(value.nameWhere) + " is " + err.Message());
                }
                return Error();
              }};
}

// --name and name: only compared with the units' names, never sent
// anywhere: any text, any scalar of the file, is taken as written. An empty
// one (`--name "$ROOM"` with ROOM unset) names no unit, and must not turn
// into every unit: it is refused as an empty --address is.
cli::Option nameOption(Settings& s) {
  cli::Option option = FreeTextFlag("name", '\0', "only the units with this name", &s.name);
  option.take = [&s](std::string_view name) {
    if (name.empty()) return Error::New("empty name (leave out --name to take every unit)");
    s.name = name;
    return Error();
  };
  return option;
}

FileKey nameKey(Settings& file) {
  return {.name = "name", .shape = FileShape::kScalar, .take = [&file](const FileValue& value) {
            if (value.text.empty() && !value.null) {
              return Error::New("name is empty (leave it out, or null, to take every unit)");
            }
            file.name = value.text;
            return Error();
          }};
}

// --output: one of the formats of the output room's table.
cli::Option outputOption(Settings& s) {
  std::string names = OutputFormatNames();
  cli::Option option = cli::TakingOption("output", "", "output format: " + names,
                                         [&s, names](std::string_view name) {
                                           const OutputFormat* format = OutputFormatNamed(name);
                                           if (format == nullptr)
                                             return Error::New("want " + names);
                                           s.output = format;
                                           return Error();
                                         });
  option.shorthand = 'o';
  option.default_text = std::string(OutputFormats().front().name);
  option.completes = cli::ValueCompletion::kChoices;
  for (const OutputFormat& format : OutputFormats()) {
    option.choices.push_back({std::string(format.name), std::string(format.help)});
  }
  return option;
}

cli::Option quietOption(Settings& s) {
  return cli::BoolOption("quiet", 'q', "don't print any informative messages", &s.Quiet);
}

// --subnet and subnets: ranges to sweep beside the broadcast, both adding to
// discovery. Each range is checked as it is given, their total once all are
// (by the commands, and by the run for the file's and the option's
// together).
cli::Option subnetOption(Settings& s) {
  cli::Option option =
      cli::TakingOption("subnet", "CIDR", "also look for units in this range (unicast discovery)",
                        [&s](std::string_view text) {
                          auto [range, err] = daikin::ParseSweepRange(text);
                          if (err) return err;
                          s.subnets.push_back(range);
                          return Error();
                        });
  option.completes = cli::ValueCompletion::kNothing;
  return option;
}

FileKey subnetsKey(Settings& file) {
  return {.name = "subnets",
          .shape = FileShape::kTextList,
          .list = "a list of ranges",
          .itemName = "a range under subnets:",
          .whenEmpty = "list the ranges to sweep, or leave it out",
          .maxItems = daikin::kMaxSweptAddresses,
          .take =
              [&file](const FileValue& value) {
                // A range refused is the check's, with where it stands.
                auto [range, err] = daikin::ParseSweepRange(value.text);
                if (!err) file.subnets.push_back(range);
                return Error();
              },
          .check =
              [](const FileValue& value) {
                auto [range, err] = daikin::ParseSweepRange(value.text);
                if (!err) return Error();
                return Error::New("subnets: " + text::Quote(value.text) + " at " +
                                  std::string(value.where) + ": " + err.Message());
              }};
}

// The file's ranges add to the option's; beside --address there is nothing
// to sweep.
void addRanges(Settings& run, const Settings& file) {
  if (!run.address.empty()) return;
  run.subnets.insert(run.subnets.end(), file.subnets.begin(), file.subnets.end());
}

// --subnet, which means discovery, wins over the file's address as
// --address does.
void addressFromFile(Settings& run, const Settings& file) {
  if (run.address.empty() && run.subnets.empty()) run.address = file.address;
}

// --trust-new: a secure unit met for the first time through discovery is
// trusted, and pinned; without it such a unit gets nothing.
cli::Option trustNewOption(Settings& s) {
  return cli::BoolOption("trust-new", '\0',
                         "trust secure units met for the first time, and remember them",
                         &s.trustNew);
}

cli::Option verboseOption(Settings& s) {
  return cli::BoolOption("verbose", 'v', "become really verbose in printing messages", &s.Verbose);
}

// uuid: the terminal UUID, in any case, dashes optional.
FileKey uuidKey(Settings& file) {
  return {.name = "uuid", .take = [&file](const FileValue& value) {
            if (value.text.empty()) {
              file.uuid.clear();
              return Error();
            }
            auto normalized = text::NormalizedUuid(value.text);
            if (!normalized)
              return Error::New("uuid is not 32 hex digits (a UUID, dashes optional)");
            file.uuid = *normalized;
            return Error();
          }};
}

// The codes a user may give, with their names, from the library's tables:
// in the help text and offered by completion. A code the table has beside
// another of its word is the unit's, not the user's.
std::vector<cli::Choice> modeChoices() {
  std::vector<cli::Choice> choices;
  for (const auto& mode : daikin::modeMap) {
    if (!mode.variant) choices.push_back({std::to_string(mode.code), mode.word});
  }
  return choices;
}

// The fan's steps are numbers in the library ("Fan speed: 1"); the help
// says "3=Fan1", as a bare 1 beside the code 3 would read as a code.
std::vector<cli::Choice> fanChoices() {
  std::vector<cli::Choice> choices;
  for (const auto& fan : daikin::fanMap) {
    bool step = !fan.word.empty() && std::all_of(fan.word.begin(), fan.word.end(),
                                                 [](char c) { return c >= '0' && c <= '9'; });
    choices.push_back({fan.code, step ? "Fan" + fan.word : fan.word});
  }
  return choices;
}

cli::Option temperatureOption(Settings& s) {
  return FreeTextFlag("temperature", 't', "Target temperature", &s.newTemperature);
}

cli::Option modeOption(Settings& s) {
  return ChoiceFlag("mode", 'm', "Operating mode", modeChoices(), &s.newMode);
}

cli::Option fanOption(Settings& s) {
  return ChoiceFlag("fan", 'f', "Fan speed", fanChoices(), &s.newFan);
}

std::vector<cli::Choice> swingChoices() {
  return {{std::string(daikin::kSwingNames[0]), "louvre still"},
          {std::string(daikin::kSwingNames[1]), "up and down"},
          {std::string(daikin::kSwingNames[2]), "left and right"},
          {std::string(daikin::kSwingNames[3]), "up and down, left and right"}};
}

cli::Option swingOption(Settings& s) {
  return OneOfFlag("swing", "louvre swing: off, vertical, horizontal or both",
                   "off, vertical, horizontal or both", swingChoices(),
                   [&s](std::string_view value) {
                     for (std::size_t code = 0; code < daikin::kSwingNames.size(); ++code) {
                       if (daikin::kSwingNames[code] == value) {
                         s.features.Swing = static_cast<std::int64_t>(code);
                       }
                     }
                   });
}

// --powerful, --econo, --streamer: on or off.
cli::Option specialModeOption(daikin::SpecialMode mode, std::string usage, Settings& s) {
  return OneOfFlag(std::string(daikin::NameOf(mode)), std::move(usage), "on or off",
                   {{"on", ""}, {"off", ""}},
                   [mode, &s](std::string_view value) { s.features.Of(mode) = value == "on"; });
}

cli::Option powerfulOption(Settings& s) {
  return specialModeOption(daikin::SpecialMode::kPowerful, "powerful mode: on or off", s);
}

cli::Option econoOption(Settings& s) {
  return specialModeOption(daikin::SpecialMode::kEcono, "econo mode: on or off", s);
}

cli::Option streamerOption(Settings& s) {
  return specialModeOption(daikin::SpecialMode::kStreamer, "streamer: on or off", s);
}

std::vector<cli::Choice> demandChoices() {
  std::vector<cli::Choice> choices = {{"off", "no cap"}};
  for (int cap = daikin::kLeastDemandCap; cap <= daikin::kMostDemandCap;
       cap += daikin::kDemandCapStep) {
    choices.push_back({std::to_string(cap), fmt::format("at most {} percent", cap)});
  }
  return choices;
}

cli::Option demandOption(Settings& s) {
  return OneOfFlag("demand", "demand control: off, or a cap of 40 to 100 percent in steps of 5",
                   "off, or a cap of 40 to 100 percent in steps of 5", demandChoices(),
                   [&s](std::string_view value) {
                     s.features.DemandCap = value == "off" ? 0 : std::stoi(std::string(value));
                   });
}

// Zone names live on the units: completion offers none. An empty name (an
// unset variable) is refused, as it names no zone.
cli::Option zoneOption(Settings& s) {
  cli::Option option = cli::TakingOption(
      "zone", "stringArray", "zone of an AirBase unit (repeatable)", [&s](std::string_view name) {
        if (name.empty()) return Error::New("empty zone name");
        s.zones.emplace_back(name);
        return Error();
      });
  option.completes = cli::ValueCompletion::kNothing;
  return option;
}

// Some adapters fail when polled too often.
constexpr DurationFloor kShortestWatch{std::chrono::seconds(5), "5s", "BRISKO_TEST_WATCH_FLOOR"};

cli::Option watchOption(Settings& s) {
  cli::Option option = cli::TakingOption(
      "watch", "duration", "read again every DURATION, at least 5s", [&s](std::string_view text) {
        std::chrono::milliseconds every{0};
        if (auto err = ParseLeastDuration(text, kShortestWatch, every)) return err;
        s.watch = every;
        return Error();
      });
  option.completes = cli::ValueCompletion::kNothing;
  return option;
}

// serve's --listen: where it answers HTTP, or off.
cli::Option listenOption(Settings& s) {
  cli::Option option =
      cli::TakingOption("listen", "string", "serve HTTP here, or off", [&s](std::string_view text) {
        if (auto err = ParseListen(text, s.serve.listen)) return err;
        s.serveGiven.listen = true;
        return Error();
      });
  option.default_text = std::string(kDefaultListen);
  option.completes = cli::ValueCompletion::kNothing;
  return option;
}

// --interval and --rediscover: how often, at least the floor.
cli::Option everyOption(std::string name, std::string usage, std::chrono::milliseconds* target,
                        bool* given) {
  cli::Option option = cli::TakingOption(std::move(name), "duration", std::move(usage),
                                         [target, given](std::string_view text) {
                                           if (auto err = ParseServeEvery(text, *target))
                                             return err;
                                           *given = true;
                                           return Error();
                                         });
  option.completes = cli::ValueCompletion::kNothing;
  return option;
}

cli::Option intervalOption(Settings& s) {
  return everyOption("interval", "read each unit every DURATION, at least 10s (default 1m0s)",
                     &s.serve.interval, &s.serveGiven.interval);
}

cli::Option rediscoverOption(Settings& s) {
  return everyOption("rediscover", "run discovery every DURATION (default 5m0s)",
                     &s.serve.rediscover, &s.serveGiven.rediscover);
}

// serve's --mqtt: the broker it publishes to and takes commands from.
cli::Option mqttOption(Settings& s) {
  cli::Option option = cli::TakingOption(
      "mqtt", "url", "publish to and take commands from this MQTT broker (mqtt:// or mqtts://)",
      [&s](std::string_view text) {
        MqttBroker broker;
        if (auto err = ParseMqttUrl(text, broker)) return err;
        s.serve.mqtt.broker = std::move(broker);
        s.serveGiven.mqtt = true;
        return Error();
      });
  option.completes = cli::ValueCompletion::kNothing;
  return option;
}

// serve: mqtt: one pair. The password's value is in no message. Null, as
// for serve:'s own keys: not given; empty text is checked as written.
Error takeMqttPair(Settings& file, const FileValue& value) {
  MqttSettings& mqtt = file.serve.mqtt;
  constexpr std::array<std::string_view, 7> kKeys = {
      "url",       "username",   "password",        "password_file",
      "client_id", "base_topic", "discovery_prefix"};
  if (std::find(kKeys.begin(), kKeys.end(), value.name) == kKeys.end()) {
    return Error::New("serve: mqtt: no key " + text::Quote(value.name) +
                      " (serve: mqtt: takes url, username, password, password_file, client_id, "
                      "base_topic and discovery_prefix)");
  }
  if (value.null) return Error();
  auto refused = [&value](const Error& err) {
    return Error::New(
        fmt::format("serve: mqtt: {} {}: {}", value.name, text::Quote(value.text), err.Message()));
  };
  if (value.name == "url") {
    MqttBroker broker;
    if (auto err = ParseMqttUrl(value.text, broker)) return refused(err);
    mqtt.broker = std::move(broker);
    file.serveGiven.mqtt = true;
  } else if (value.name == "username") {
    mqtt.username = value.text;
  } else if (value.name == "password") {
    mqtt.password = value.text;
  } else if (value.name == "password_file") {
    mqtt.passwordFile = value.text;
  } else if (value.name == "client_id") {
    if (auto err = CheckClientId(value.text)) return refused(err);
    mqtt.clientId = value.text;
  } else if (value.name == "base_topic") {
    if (auto err = CheckTopicPrefix(value.text)) return refused(err);
    mqtt.baseTopic = value.text;
  } else {  // discovery_prefix
    if (auto err = CheckTopicPrefix(value.text)) return refused(err);
    mqtt.discoveryPrefix = value.text;
  }
  if (!mqtt.password.empty() && !mqtt.passwordFile.empty()) {
    return Error::New("serve: mqtt: password and password_file both given: give one");
  }
  return Error();
}

constexpr std::array<std::string_view, 1> kServeSections = {"mqtt"};

// serve: listen, interval and rediscover, each read as its option reads it,
// and mqtt:, a mapping of its own. A key of another name is refused: a typo
// would leave a service reading its units every minute where it was asked
// for an hour.
FileKey serveKey(Settings& file) {
  return {.name = "serve",
          .shape = FileShape::kTextPairs,
          .pairs = "a mapping of listen, interval, rediscover and mqtt",
          .pairName = "a key under serve:",
          .unnamed = "is listen, interval, rediscover or mqtt",
          .sections = kServeSections,
          .take = [&file](const FileValue& value) {
            if (value.section == "mqtt") return takeMqttPair(file, value);
            if (value.name != "listen" && value.name != "interval" && value.name != "rediscover" &&
                value.name != "mqtt") {
              return Error::New("serve: no key " + text::Quote(value.name) +
                                " (serve: takes listen, interval, rediscover and mqtt)");
            }
            // Null, as for every key: not given.
            if (value.text.empty()) return Error();
            auto refused = [&value](const Error& err) {
              return Error::New(fmt::format("serve: {} {}: {}", value.name, text::Quote(value.text),
                                            err.Message()));
            };
            if (value.name == "listen") {
              if (auto err = ParseListen(value.text, file.serve.listen)) return refused(err);
              file.serveGiven.listen = true;
            } else if (value.name == "interval") {
              if (auto err = ParseServeEvery(value.text, file.serve.interval)) return refused(err);
              file.serveGiven.interval = true;
            } else if (value.name == "rediscover") {
              if (auto err = ParseServeEvery(value.text, file.serve.rediscover)) {
                return refused(err);
              }
              file.serveGiven.rediscover = true;
            } else {
              return Error::New(
                  "serve: mqtt is text, not a mapping of url, username, password, password_file, "
                  "client_id, base_topic and discovery_prefix");
            }
            return Error();
          }};
}

// Each of serve's options wins where it was given, else the file's key.
void serveFirst(Settings& run, const Settings& file) {
  if (!run.serveGiven.listen && file.serveGiven.listen) run.serve.listen = file.serve.listen;
  if (!run.serveGiven.interval && file.serveGiven.interval) {
    run.serve.interval = file.serve.interval;
  }
  if (!run.serveGiven.rediscover && file.serveGiven.rediscover) {
    run.serve.rediscover = file.serve.rediscover;
  }
  // The broker's URL from the option where given; how to log in and where
  // to publish only from the file.
  std::optional<MqttBroker> broker =
      run.serveGiven.mqtt ? run.serve.mqtt.broker : file.serve.mqtt.broker;
  run.serve.mqtt = file.serve.mqtt;
  run.serve.mqtt.broker = std::move(broker);
}

cli::Option forceOption(Settings& s) {
  return cli::BoolOption("force", '\0', "set the clock even where the unit says it is set",
                         &s.forceClock);
}

constexpr CommandSet kOn = CommandsOf(Action::kPowerOn);
constexpr CommandSet kServe = CommandsOf(Action::kServe);

constexpr std::array kTable = {
    // Of every command, and of the file.
    SettingEntry{.option = addressOption, .fileKey = addressKey, .precedence = addressFromFile},
    SettingEntry{.option = configOption},
    SettingEntry{.option = keyOption, .fileKey = keyKey, .precedence = optionFirst<&Settings::key>},
    SettingEntry{.fileKey = keysKey, .precedence = optionFirst<&Settings::keys>},
    SettingEntry{
        .option = nameOption, .fileKey = nameKey, .precedence = optionFirst<&Settings::name>},
    SettingEntry{.option = outputOption},
    SettingEntry{.option = quietOption},
    SettingEntry{.fileKey = serveKey, .precedence = serveFirst},
    SettingEntry{.option = subnetOption, .fileKey = subnetsKey, .precedence = addRanges},
    SettingEntry{.option = trustNewOption},
    SettingEntry{.option = verboseOption},
    SettingEntry{.fileKey = uuidKey, .precedence = optionFirst<&Settings::uuid>},
    // Of some commands.
    SettingEntry{.option = temperatureOption, .commands = kOn},
    SettingEntry{.option = modeOption, .commands = kOn},
    SettingEntry{.option = fanOption, .commands = kOn},
    SettingEntry{.option = swingOption, .commands = kOn},
    SettingEntry{.option = powerfulOption, .commands = kOn},
    SettingEntry{.option = econoOption, .commands = kOn},
    SettingEntry{.option = streamerOption, .commands = kOn},
    SettingEntry{.option = demandOption, .commands = kOn},
    SettingEntry{.option = zoneOption, .commands = CommandsOf(Action::kPowerOn, Action::kPowerOff)},
    SettingEntry{.option = watchOption, .commands = CommandsOf(Action::kStatus)},
    SettingEntry{.option = forceOption, .commands = CommandsOf(Action::kClock)},
    SettingEntry{.option = listenOption, .commands = kServe},
    SettingEntry{.option = intervalOption, .commands = kServe},
    SettingEntry{.option = rediscoverOption, .commands = kServe},
    SettingEntry{.option = mqttOption, .commands = kServe},
};

}  // namespace

std::span<const SettingEntry> SettingTable() { return kTable; }

std::vector<cli::Option> RootOptions(Settings& settings) {
  std::vector<cli::Option> options;
  for (const SettingEntry& entry : kTable) {
    if (entry.option != nullptr && entry.commands == kEveryCommand) {
      options.push_back(entry.option(settings));
    }
  }
  return options;
}

std::vector<cli::Option> OptionsOf(Action action, Settings& settings) {
  std::vector<cli::Option> options;
  for (const SettingEntry& entry : kTable) {
    if (entry.option != nullptr && (entry.commands & CommandsOf(action)) != 0) {
      options.push_back(entry.option(settings));
    }
  }
  return options;
}

std::vector<config::FileKey> FileKeys(Settings& file) {
  std::vector<config::FileKey> keys;
  for (const SettingEntry& entry : kTable) {
    if (entry.fileKey != nullptr) keys.push_back(entry.fileKey(file));
  }
  return keys;
}

void TakeFromFile(Settings& run, const Settings& file) {
  for (const SettingEntry& entry : kTable) {
    if (entry.precedence != nullptr) entry.precedence(run, file);
  }
}
