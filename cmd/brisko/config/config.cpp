#include "cmd/brisko/config/config.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cctype>

#include "cmd/brisko/config/adapter_key.hpp"
#include "cmd/brisko/config/config_decoder.hpp"
#include "pkg/io/disk.hpp"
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

std::string warning(const config::Decoded::UnknownKey& key, const std::string& path,
                    std::span<const config::FileKey> keys) {
  std::vector<std::string_view> names;
  for (const config::FileKey& known : keys) names.push_back(known.name);
  return fmt::format("Ignoring unknown key {} at {} of {}; the keys brisko reads: {}", key.name,
                     key.where, text::Quote(path), fmt::join(names, ", "));
}

}  // namespace

namespace config {

std::pair<std::vector<std::string>, brisko::Error> Load(const std::string& path,
                                                        ConfigPresence presence,
                                                        std::span<const FileKey> keys) {
  io::FileRead file = io::SystemDisk().Read(path, kMaxConfigBytes, io::Access::kNamed);
  if (file.missing && presence == ConfigPresence::kOptional) return {};
  if (file.err) return {{}, brisko::Error::New(asSentence(file.err.Message()))};
  Decoded decoded;
  if (auto err = Decode(file.content, keys, decoded)) {
    return {{}, brisko::Error::New(MaskedKeys("Unmarshal error: " + err.Message()))};
  }
  if (decoded.failedCheck)
    return {{}, brisko::Error::New(MaskedKeys(decoded.failedCheck.Message()))};
  std::vector<std::string> warnings;
  for (const auto& key : decoded.unknown_keys) {
    warnings.push_back(MaskedKeys(warning(key, path, keys)));
  }
  return {std::move(warnings), {}};
}

}  // namespace config
