#include "cmd/brisko/settings/settings_file.hpp"

#include "cmd/brisko/settings/setting_table.hpp"
#include "pkg/logger/logger.hpp"

namespace {

// What the file's keys say together: its ranges within the bound, and not
// beside its address, which names the one unit.
brisko::Error checkTogether(const Settings& file) {
  if (file.subnets.empty()) return {};
  if (auto err = daikin::CheckSweepRanges(file.subnets)) {
    return brisko::Error::New("subnets: " + err.Message());
  }
  if (!file.address.empty()) {
    return brisko::Error::New(
        "address and subnets: an address names the one unit to work on, and nothing is "
        "discovered");
  }
  return {};
}

}  // namespace

std::pair<LoadedConfig, brisko::Error> LoadConfig(const std::string& path,
                                                  ConfigPresence presence) {
  LoadedConfig loaded;
  std::vector<config::FileKey> keys = FileKeys(loaded.config);
  auto [warnings, err] = config::Load(path, presence, keys);
  if (err) return {{}, err};
  if (auto together = checkTogether(loaded.config)) return {{}, together};
  loaded.warnings = std::move(warnings);
  return {std::move(loaded), {}};
}

std::pair<Settings, brisko::Error> ReadConfigForRun(const std::string& path,
                                                    ConfigPresence presence) {
  auto [loaded, err] = LoadConfig(path, presence);
  if (err) return {{}, err};
  for (const std::string& line : loaded.warnings) logger::Warnf("{}", line);
  return {std::move(loaded.config), {}};
}

std::pair<std::string, brisko::Error> read_yaml_config(const std::string& path,
                                                       ConfigPresence presence) {
  auto [config, err] = ReadConfigForRun(path, presence);
  return {config.address, err};
}
