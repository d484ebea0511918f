#include "cmd/brisko/config/config.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cctype>

#include "cmd/brisko/config/config_decoder.hpp"
#include "cmd/brisko/config/unit_address.hpp"
#include "pkg/io/disk.hpp"
#include "pkg/logger/logger.hpp"
#include "pkg/text/quote.hpp"

namespace {

// A configuration file names one unit; a path such as /dev/zero or a log file
// given by mistake must not take all memory.
constexpr size_t kMaxConfigBytes = 1 << 20;

// The file's faults start the line after "Could not load config: ", as
// they always have: `Cannot read "PATH": REASON`.
std::string asSentence(std::string message) {
  if (!message.empty()) {
    message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
  }
  return message;
}

std::string warning(const config::Decoded::UnknownKey& key, const std::string& path) {
  return fmt::format("Ignoring unknown key {} at {} of {}; the keys brisko reads: {}", key.name,
                     key.where, text::Quote(path), fmt::join(config::KnownKeys(), ", "));
}

}  // namespace

std::pair<LoadedConfig, brisko::Error> LoadConfig(const std::string& path,
                                                  ConfigPresence presence) {
  io::FileRead file = io::SystemDisk().Read(path, kMaxConfigBytes, io::Access::kNamed);
  if (file.missing && presence == ConfigPresence::kOptional) return {};
  if (file.err) return {{}, brisko::Error::New(asSentence(file.err.Message()))};
  config::Decoded decoded;
  if (auto err = config::Decode(file.content, decoded)) {
    return {{}, brisko::Error::New("Unmarshal error: " + err.Message())};
  }
  // Empty means discovery, as with no file.
  if (!decoded.address.empty()) {
    if (auto err = CheckUnitAddress(decoded.address)) {
      return {
          {},
          brisko::Error::New("address " + text::Quote(decoded.address) + " is " + err.Message())};
    }
  }
  // A unit under keys: is named as discovery or --address names it.
  for (const auto& unit : decoded.keys) {
    if (NormalizedMac(unit.unit)) continue;
    if (auto err = CheckUnitAddress(unit.unit)) {
      return {{},
              brisko::Error::New("keys: unit " + text::Quote(unit.unit) + " at " + unit.where +
                                 " is " + err.Message())};
    }
  }
  LoadedConfig loaded;
  loaded.config.Address = decoded.address;
  loaded.config.Name = decoded.name;
  loaded.config.Key = decoded.key;
  for (auto& unit : decoded.keys) loaded.config.Keys.emplace_back(unit.unit, unit.key);
  loaded.config.Uuid = decoded.uuid;
  for (const auto& key : decoded.unknown_keys) loaded.warnings.push_back(warning(key, path));
  return {std::move(loaded), {}};
}

std::pair<ConfigType, brisko::Error> ReadConfigForRun(const std::string& path,
                                                      ConfigPresence presence) {
  auto [loaded, err] = LoadConfig(path, presence);
  if (err) return {{}, err};
  for (const std::string& line : loaded.warnings) logger::Warnf("{}", line);
  return {std::move(loaded.config), {}};
}

std::pair<std::string, brisko::Error> read_yaml_config(const std::string& path,
                                                       ConfigPresence presence) {
  auto [config, err] = ReadConfigForRun(path, presence);
  return {config.Address, err};
}
