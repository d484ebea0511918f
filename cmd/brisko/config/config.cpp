#include "cmd/brisko/config/config.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cerrno>

#include "cmd/brisko/config/config_decoder.hpp"
#include "pkg/error/system_reason.hpp"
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
  FileContent file = readWholeFile(path);
  if (file.error == ENOENT && presence == ConfigPresence::kOptional) return {};
  if (file.error != 0) {
    return {{},
            brisko::Error::New("Cannot read " + text::Quote(path) + ": " +
                               brisko::SystemReason(file.error))};
  }
  Decoded decoded;
  if (auto err = Decode(file.data, keys, decoded)) {
    return {{}, brisko::Error::New("Unmarshal error: " + err.Message())};
  }
  if (decoded.failedCheck) return {{}, decoded.failedCheck};
  std::vector<std::string> warnings;
  for (const auto& key : decoded.unknown_keys) warnings.push_back(warning(key, path, keys));
  return {std::move(warnings), {}};
}

}  // namespace config
