// The configuration loader on any file content. Each input is written to a
// file of its own and read back through LoadConfig; inputs without aliases
// are also decoded through yaml-cpp's node tree, which must agree on refusal
// and on the address.

#include <fcntl.h>
#include <unistd.h>

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/discovery/sweep_range.hpp"
#include "cmd/brisko/config/mqtt_settings.hpp"
#include "cmd/brisko/config/serve_settings.hpp"
#include "cmd/brisko/config/unit_address.hpp"
#include "cmd/brisko/settings/settings_file.hpp"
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

// Well-formed UTF-8 by the table of well-formed byte sequences.
bool wellFormed(std::string_view text) {
  auto in = [](unsigned c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; };
  for (std::size_t i = 0; i < text.size();) {
    auto b = [&](std::size_t k) {
      return i + k < text.size() ? unsigned{static_cast<unsigned char>(text[i + k])} : 0u;
    };
    std::size_t len = 0;
    if (in(b(0), 0x00, 0x7F)) {
      len = 1;
    } else if (in(b(0), 0xC2, 0xDF) && in(b(1), 0x80, 0xBF)) {
      len = 2;
    } else if (b(0) == 0xE0 && in(b(1), 0xA0, 0xBF) && in(b(2), 0x80, 0xBF)) {
      len = 3;
    } else if ((in(b(0), 0xE1, 0xEC) || in(b(0), 0xEE, 0xEF)) && in(b(1), 0x80, 0xBF) &&
               in(b(2), 0x80, 0xBF)) {
      len = 3;
    } else if (b(0) == 0xED && in(b(1), 0x80, 0x9F) && in(b(2), 0x80, 0xBF)) {
      len = 3;
    } else if (b(0) == 0xF0 && in(b(1), 0x90, 0xBF) && in(b(2), 0x80, 0xBF) &&
               in(b(3), 0x80, 0xBF)) {
      len = 4;
    } else if (in(b(0), 0xF1, 0xF3) && in(b(1), 0x80, 0xBF) && in(b(2), 0x80, 0xBF) &&
               in(b(3), 0x80, 0xBF)) {
      len = 4;
    } else if (b(0) == 0xF4 && in(b(1), 0x80, 0x8F) && in(b(2), 0x80, 0xBF) &&
               in(b(3), 0x80, 0xBF)) {
      len = 4;
    }
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// Every scalar of the tree, keys included, is UTF-8: the loader refuses the
// bytes of a file in another encoding.
bool allText(const YAML::Node& node) {
  if (node.IsScalar()) return wellFormed(node.Scalar());
  if (node.IsSequence()) {
    for (const YAML::Node& item : node) {
      if (!allText(item)) return false;
    }
  }
  if (node.IsMap()) {
    for (const auto& pair : node) {
      if (!allText(pair.first) || !allText(pair.second)) return false;
    }
  }
  return true;
}

// A null key is no text: ~ and "~" are two keys.
std::pair<bool, std::string> keyName(const YAML::Node& key) {
  return {key.IsNull(), key.IsNull() ? "" : key.Scalar()};
}

// Lists and mappings one inside the other, keys included.
int depth(const YAML::Node& node) {
  int deepest = 0;
  if (node.IsSequence()) {
    for (const YAML::Node& item : node) deepest = std::max(deepest, depth(item));
  }
  if (node.IsMap()) {
    for (const auto& pair : node) {
      deepest = std::max({deepest, depth(pair.first), depth(pair.second)});
    }
  }
  return node.IsSequence() || node.IsMap() ? deepest + 1 : 0;
}

bool hasDuplicateKeys(const YAML::Node& node) {
  if (node.IsSequence()) {
    for (const YAML::Node& item : node) {
      if (hasDuplicateKeys(item)) return true;
    }
  }
  if (!node.IsMap()) return false;
  std::set<std::pair<bool, std::string>> seen;
  for (const auto& pair : node) {
    bool plainKey = pair.first.IsScalar() || pair.first.IsNull();
    if (plainKey && !seen.insert(keyName(pair.first)).second) return true;
    if (hasDuplicateKeys(pair.first) || hasDuplicateKeys(pair.second)) return true;
  }
  return false;
}

bool isMergeKey(const YAML::Node& key) {
  return key.IsScalar() && key.Scalar() == "<<" && key.Tag() == "?";
}

bool isKnownKey(const YAML::Node& key) {
  if (!key.IsScalar()) return false;
  const std::string& name = key.Scalar();
  return name == "address" || name == "key" || name == "keys" || name == "name" || name == "uuid" ||
         name == "subnets" || name == "serve";
}

// A mapping with a key the tool reads, or a list or merge that brings one
// in.
bool carriesKnownKey(const YAML::Node& node) {
  if (node.IsSequence()) {
    for (const YAML::Node& item : node) {
      if (carriesKnownKey(item)) return true;
    }
  }
  if (!node.IsMap()) return false;
  for (const auto& pair : node) {
    if (isKnownKey(pair.first)) return true;
    if (isMergeKey(pair.first) && carriesKnownKey(pair.second)) return true;
  }
  return false;
}

// Text as a plain or quoted scalar, or with !!str written out.
bool isText(const YAML::Node& scalar) {
  const std::string& tag = scalar.Tag();
  return tag == "?" || tag == "!" || tag == "tag:yaml.org,2002:str";
}

bool allOf(const std::string& text, std::size_t size, const char* set) {
  return text.size() == size && text.find_first_not_of(set) == std::string::npos;
}

bool isKey(const YAML::Node& node) {
  return node.IsScalar() && isText(node) && allOf(node.Scalar(), 13, "0123456789");
}

bool isUuid(const YAML::Node& node) {
  if (!node.IsScalar() || !isText(node)) return false;
  std::string text = node.Scalar();
  if (text.size() == 36 && text[8] == '-' && text[13] == '-' && text[18] == '-' &&
      text[23] == '-') {
    for (std::size_t dash : {23u, 18u, 13u, 8u}) text.erase(dash, 1);
  }
  return allOf(text, 32, "0123456789abcdefABCDEF");
}

// A unit under keys: as discovery names it (a MAC, ":" or "-" allowed) or
// as --address does.
bool namesUnit(const YAML::Node& unit) {
  if (!unit.IsScalar() || !isText(unit) || unit.Scalar().empty()) return false;
  std::string digits = unit.Scalar();
  std::erase_if(digits, [](char c) { return c == ':' || c == '-'; });
  return allOf(digits, 12, "0123456789abcdefABCDEF") || !CheckUnitAddress(unit.Scalar());
}

// key:, uuid: and keys: as the tool takes them: null or empty, or a key, a
// UUID, and a mapping of units to keys, all plain text.
bool keysAreTaken(const YAML::Node& doc) {
  for (const auto& pair : doc) {
    if (!pair.first.IsScalar() || pair.second.IsNull()) continue;
    const std::string& name = pair.first.Scalar();
    // An empty text is no key and no UUID, as it is no address.
    bool empty = pair.second.IsScalar() && isText(pair.second) && pair.second.Scalar().empty();
    if (name == "key" && !empty && !isKey(pair.second)) return false;
    if (name == "uuid" && !empty && !isUuid(pair.second)) return false;
    if (name != "keys") continue;
    if (!pair.second.IsMap()) return false;
    for (const auto& unit : pair.second) {
      if (!namesUnit(unit.first) || !isKey(unit.second)) return false;
    }
  }
  return true;
}

// subnets: as the tool takes it: absent, or a list of 1 to 4096 ranges,
// each plain text that reads as a range to sweep, within the bound together
// and not beside an address.
bool rangesAreTaken(const YAML::Node& doc, bool hasAddress) {
  for (const auto& pair : doc) {
    if (!pair.first.IsScalar() || pair.first.Scalar() != "subnets") continue;
    const YAML::Node& list = pair.second;
    if (!list.IsSequence() || list.size() == 0 || list.size() > 4096 || hasAddress) return false;
    std::vector<daikin::SweepRange> ranges;
    for (const YAML::Node& item : list) {
      std::string text = item.IsNull() ? "" : item.IsScalar() && isText(item) ? item.Scalar() : "?";
      auto [range, err] = daikin::ParseSweepRange(text);
      if (err) return false;
      ranges.push_back(range);
    }
    return !daikin::CheckSweepRanges(ranges);
  }
  return true;
}

// serve: mqtt: as the tool takes it: null or empty text, or a mapping of
// its keys, each null or plain text its check takes (the user and the
// password any), and not both password and password_file.
bool mqttIsTaken(const YAML::Node& mqtt) {
  if (mqtt.IsNull()) return true;
  if (mqtt.IsScalar()) return isText(mqtt) && mqtt.Scalar().empty();
  if (!mqtt.IsMap()) return false;
  bool password = false, passwordFile = false;
  for (const auto& pair : mqtt) {
    if (!pair.first.IsScalar() || !isText(pair.first)) return false;
    const std::string& name = pair.first.Scalar();
    if (name != "url" && name != "username" && name != "password" && name != "password_file" &&
        name != "client_id" && name != "base_topic" && name != "discovery_prefix") {
      return false;
    }
    if (pair.second.IsNull()) continue;
    if (!pair.second.IsScalar() || !isText(pair.second)) return false;
    const std::string& text = pair.second.Scalar();
    MqttBroker broker;
    if (name == "url" && ParseMqttUrl(text, broker)) return false;
    if (name == "client_id" && CheckClientId(text)) return false;
    if ((name == "base_topic" || name == "discovery_prefix") && CheckTopicPrefix(text))
      return false;
    if (name == "password") password = password || !text.empty();
    if (name == "password_file") passwordFile = passwordFile || !text.empty();
  }
  return !(password && passwordFile);
}

// serve: as the tool takes it: absent or null, or a mapping of listen,
// interval and rediscover, each null or plain text its option would take,
// and mqtt.
bool serveIsTaken(const YAML::Node& doc) {
  for (const auto& pair : doc) {
    if (!pair.first.IsScalar() || pair.first.Scalar() != "serve" || pair.second.IsNull()) continue;
    if (!pair.second.IsMap()) return false;
    for (const auto& setting : pair.second) {
      if (!setting.first.IsScalar() || !isText(setting.first)) return false;
      const std::string& name = setting.first.Scalar();
      if (name == "mqtt") {
        if (!mqttIsTaken(setting.second)) return false;
        continue;
      }
      if (name != "listen" && name != "interval" && name != "rediscover") return false;
      if (setting.second.IsNull()) continue;
      if (!setting.second.IsScalar() || !isText(setting.second)) return false;
      const std::string& text = setting.second.Scalar();
      if (text.empty()) continue;
      std::optional<ListenAddress> listen;
      std::chrono::milliseconds every{};
      if (name == "listen" ? bool(ParseListen(text, listen)) : bool(ParseServeEvery(text, every))) {
        return false;
      }
    }
  }
  return true;
}

// The address by yaml-cpp's node tree, or nothing for a refused document.
std::optional<std::string> addressByNodeTree(const YAML::Node& doc) {
  if (!doc.IsDefined() || doc.IsNull()) return "";
  if (!allText(doc)) return std::nullopt;
  if (!doc.IsMap() || hasDuplicateKeys(doc) || depth(doc) > 64) return std::nullopt;
  if (!keysAreTaken(doc)) return std::nullopt;
  std::string address;
  for (const auto& pair : doc) {
    if (isMergeKey(pair.first) && carriesKnownKey(pair.second)) return std::nullopt;
    // A name may be any scalar but empty text, or nothing.
    if (pair.first.IsScalar() && pair.first.Scalar() == "name") {
      if (!pair.second.IsNull() && !pair.second.IsScalar()) return std::nullopt;
      if (pair.second.IsScalar() && pair.second.Scalar().empty()) return std::nullopt;
      continue;
    }
    if (!pair.first.IsScalar() || pair.first.Scalar() != "address") continue;
    if (pair.second.IsNull()) continue;
    if (!pair.second.IsScalar() || !isText(pair.second)) return std::nullopt;
    address = pair.second.Scalar();
  }
  // Empty is no address; any other must name a unit.
  if (!address.empty() && CheckUnitAddress(address)) return std::nullopt;
  if (!rangesAreTaken(doc, !address.empty())) return std::nullopt;
  if (!serveIsTaken(doc)) return std::nullopt;
  return address;
}

std::optional<std::string> byNodeTree(const std::string& content) {
  try {
    return addressByNodeTree(YAML::Load(content));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string content(fuzz::AsText(data, size));
  writeFile(scratchPath(), content);
  auto [loaded, err] = LoadConfig(scratchPath(), ConfigPresence::kOptional);
  const std::string& address = loaded.config.address;
  if (err) {
    FUZZ_CHECK(
        err.Message().starts_with("Unmarshal error: ") || err.Message().starts_with("address \"") ||
        err.Message().starts_with("keys: unit \"") || err.Message().starts_with("subnets: ") ||
        err.Message().starts_with("address and subnets: "));
    FUZZ_CHECK(address.empty() && loaded.warnings.empty());
  } else {
    FUZZ_CHECK(address.empty() || !CheckUnitAddress(address));
    for (const auto& [unit, key] : loaded.config.keys) {
      FUZZ_CHECK(key.size() == 13 && key.find_first_not_of("0123456789") == std::string::npos);
    }
    // Only ranges that may be swept, and never beside an address.
    FUZZ_CHECK(!daikin::CheckSweepRanges(loaded.config.subnets));
    FUZZ_CHECK(loaded.config.subnets.empty() || address.empty());
  }
  // yaml-cpp's tree takes a quote left open at the end of the file as text,
  // and follows aliases (which the loader reads from events) into
  // exponential walks.
  bool neverClosed = err.Message().ends_with("the quoted text is never closed");
  if (content.find('*') == std::string::npos && !neverClosed) {
    std::optional<std::string> want = byNodeTree(content);
    FUZZ_CHECK(want.has_value() == !err);
    if (want) FUZZ_CHECK(address == *want);
  }
  return 0;
}
