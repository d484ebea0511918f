// The configuration loader on any file content. Each input is written to a
// file of its own and read back through read_yaml_config; inputs without
// aliases are also decoded through yaml-cpp's node tree, which must agree on
// refusal and on the address.

#include <fcntl.h>
#include <unistd.h>

#include <yaml-cpp/yaml.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "cmd/brisko/config.hpp"
#include "fuzz/fuzz_check.hpp"

namespace {

const std::string& scratchPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir != nullptr ? dir : "/tmp") + "/config_fuzz.XXXXXX";
    int fd = ::mkstemp(pattern.data());
    FUZZ_CHECK(fd >= 0);
    ::close(fd);
    return pattern;
  }();
  return path;
}

void writeFile(const std::string& path, std::string_view content) {
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  while (!content.empty()) {
    ssize_t n = ::write(fd, content.data(), content.size());
    FUZZ_CHECK(n > 0);
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
}

// A null key and "~" are the same key to the loader.
std::string keyName(const YAML::Node& key) { return key.IsNull() ? "~" : key.Scalar(); }

bool hasDuplicateKeys(const YAML::Node& node) {
  if (node.IsSequence()) {
    for (const YAML::Node& item : node) {
      if (hasDuplicateKeys(item)) return true;
    }
  }
  if (!node.IsMap()) return false;
  std::set<std::string> seen;
  for (const auto& pair : node) {
    bool plainKey = pair.first.IsScalar() || pair.first.IsNull();
    if (plainKey && !seen.insert(keyName(pair.first)).second) return true;
    if (hasDuplicateKeys(pair.first) || hasDuplicateKeys(pair.second)) return true;
  }
  return false;
}

// The address by yaml-cpp's node tree, or nothing for a refused document.
std::optional<std::string> byNodeTree(const std::string& content) {
  try {
    YAML::Node doc = YAML::Load(content);
    if (!doc.IsDefined() || doc.IsNull()) return "";
    if (!doc.IsMap() || hasDuplicateKeys(doc)) return std::nullopt;
    for (const auto& pair : doc) {
      if (!pair.first.IsScalar() || pair.first.Scalar() != "address") continue;
      if (pair.second.IsNull()) return "";
      if (!pair.second.IsScalar()) return std::nullopt;
      return pair.second.Scalar();
    }
    return "";
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string content(fuzz::AsText(data, size));
  writeFile(scratchPath(), content);
  auto [address, err] = read_yaml_config(scratchPath());
  if (err) {
    FUZZ_CHECK(err.Message().starts_with("Unmarshal error: "));
    FUZZ_CHECK(address.empty());
  }
  if (content.find('*') == std::string::npos) {
    std::optional<std::string> want = byNodeTree(content);
    FUZZ_CHECK(want.has_value() == !err);
    if (want) FUZZ_CHECK(address == *want);
  }
  return 0;
}
