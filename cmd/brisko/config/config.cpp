#include "cmd/brisko/config/config.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cerrno>
#include <tuple>

#include "cmd/brisko/config/config_decoder.hpp"
#include "cmd/brisko/config/unit_address.hpp"
#include "pkg/error/system_reason.hpp"
#include "pkg/logger/logger.hpp"
#include "pkg/text/quote.hpp"

namespace {

// A configuration file names one unit; a path such as /dev/zero or a log file
// given by mistake must not take all memory.
constexpr size_t kMaxConfigBytes = 1 << 20;

// The whole file, or the errno of the failed step; ENOENT means there is none,
// EFBIG that it is larger than kMaxConfigBytes.
struct FileContent {
  std::string data;
  int error = 0;
};

FileContent readWholeFile(const std::string& path) {
  FileContent result;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.error = errno;
    return result;
  }
  char buf[4096];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.error = errno;  // EISDIR for a directory
      break;
    }
    if (n == 0) break;
    result.data.append(buf, static_cast<size_t>(n));
    if (result.data.size() > kMaxConfigBytes) {
      result.error = EFBIG;
      break;
    }
  }
  ::close(fd);
  return result;
}

std::string warning(const config::Decoded::UnknownKey& key, const std::string& path) {
  if (key.underServe) {
    return fmt::format("Ignoring unknown key {} at {} of {}; the keys brisko reads under serve: {}",
                       key.name, key.where, text::Quote(path),
                       fmt::join(config::KnownServeKeys(), ", "));
  }
  return fmt::format("Ignoring unknown key {} at {} of {}; the keys brisko reads: {}", key.name,
                     key.where, text::Quote(path), fmt::join(config::KnownKeys(), ", "));
}

brisko::Error serveError(std::string_view name, const config::Decoded::ServeValue& value,
                         const brisko::Error& err) {
  return brisko::Error::New(fmt::format("serve: {} {} at {}: {}", name, text::Quote(value.text),
                                        value.where, err.Message()));
}

// serve:'s values, read as their options read them.
brisko::Error readServe(const config::Decoded& decoded, ConfigType& config) {
  if (!decoded.listen.where.empty()) {
    std::optional<ListenAddress> listen;
    if (auto err = ParseListen(decoded.listen.text, listen)) {
      return serveError("listen", decoded.listen, err);
    }
    config.Listen = listen;
  }
  for (auto [name, value, target] :
       {std::tuple{"interval", &decoded.interval, &config.Interval},
        std::tuple{"rediscover", &decoded.rediscover, &config.Rediscover}}) {
    if (value->where.empty()) continue;
    std::chrono::milliseconds every{0};
    if (auto err = ParseServeEvery(value->text, every)) return serveError(name, *value, err);
    *target = every;
  }
  return {};
}

}  // namespace

std::pair<LoadedConfig, brisko::Error> LoadConfig(const std::string& path,
                                                  ConfigPresence presence) {
  FileContent file = readWholeFile(path);
  if (file.error == ENOENT && presence == ConfigPresence::kOptional) return {};
  if (file.error != 0) {
    return {{},
            brisko::Error::New("Cannot read " + text::Quote(path) + ": " +
                               brisko::SystemReason(file.error))};
  }
  config::Decoded decoded;
  if (auto err = config::Decode(file.data, decoded)) {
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
  if (auto err = readServe(decoded, loaded.config)) return {{}, err};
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
