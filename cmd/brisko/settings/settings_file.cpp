#include "cmd/brisko/settings/settings_file.hpp"

#include "cmd/brisko/settings/setting_table.hpp"
#include "pkg/logger/logger.hpp"

std::pair<LoadedConfig, brisko::Error> LoadConfig(const std::string& path,
                                                  ConfigPresence presence) {
  LoadedConfig loaded;
  std::vector<config::FileKey> keys = FileKeys(loaded.config);
  auto [warnings, err] = config::Load(path, presence, keys);
  if (err) return {{}, err};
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
