/*
 * Builds the MQTT topic strings from a base and a discovery prefix, and parses incoming command
 * topics back into a unit id and a command. One suffix table serves building, subscribing and
 * parsing, so a command added there reaches all three. Nothing changes after construction.
 */
#include "cmd/brisko/serve/mqtt/topics.hpp"

#include <array>
#include <utility>

#include "cmd/brisko/config/unit_address.hpp"
#include "pkg/text/case.hpp"

namespace serve::mqtt {
namespace {

// Each command topic after <base>/<id>/.
constexpr std::array<std::pair<CommandTopic, std::string_view>, 6> kCommandTopics = {{
    {CommandTopic::kSet, "set"},
    {CommandTopic::kMode, "mode/set"},
    {CommandTopic::kTemperature, "temperature/set"},
    {CommandTopic::kFan, "fan_mode/set"},
    {CommandTopic::kSwing, "swing_mode/set"},
    {CommandTopic::kPreset, "preset_mode/set"},
}};

std::string_view suffixOf(CommandTopic topic) {
  for (auto [kind, suffix] : kCommandTopics) {
    if (kind == topic) return suffix;
  }
  // Reached only by a value without a row in the table; each enumerator now has one.
  return "set";
}

}  // namespace

Topics::Topics(std::string base, std::string discovery)
    : base_(std::move(base)), discovery_(std::move(discovery)) {}

std::string Topics::State(std::string_view id) const {
  return base_ + "/" + std::string(id) + "/state";
}

std::string Topics::Availability(std::string_view id) const {
  return base_ + "/" + std::string(id) + "/availability";
}

std::string Topics::Result(std::string_view id) const {
  return base_ + "/" + std::string(id) + "/result";
}

std::string Topics::Command(std::string_view id, CommandTopic topic) const {
  return base_ + "/" + std::string(id) + "/" + std::string(suffixOf(topic));
}

std::string Topics::Config(std::string_view component, std::string_view id,
                           std::string_view object) const {
  return discovery_ + "/" + std::string(component) + "/" + std::string(id) + "/" +
         std::string(object) + "/config";
}

std::vector<std::string> Topics::Subscriptions() const {
  std::vector<std::string> topics;
  // The + stands for exactly one topic level, the id, so units found later need no new
  // subscription.
  for (auto [kind, suffix] : kCommandTopics) topics.push_back(base_ + "/+/" + std::string(suffix));
  topics.push_back(HomeAssistantStatus());
  return topics;
}

// With base "brisko", "brisko/409f38d107ac/mode/set" gives id "409f38d107ac" and kMode. The id is
// not checked to be a MAC or a known unit.
std::optional<CommandFor> Topics::CommandOf(std::string_view topic) const {
  // The size test keeps the index in range; the slash test rejects "brisko2/x/set".
  if (!topic.starts_with(base_) || topic.size() <= base_.size() || topic[base_.size()] != '/') {
    return std::nullopt;
  }
  std::string_view rest = topic.substr(base_.size() + 1);
  std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos || slash == 0) return std::nullopt;
  std::string_view id = rest.substr(0, slash);
  // Split at the first slash only, since suffixes such as "mode/set" hold one themselves.
  std::string_view suffix = rest.substr(slash + 1);
  for (auto [kind, name] : kCommandTopics) {
    if (suffix == name) return CommandFor{std::string(id), kind};
  }
  return std::nullopt;
}

std::optional<std::string> UnitId(std::string_view mac) {
  std::optional<std::string> normal = NormalizedMac(mac);
  if (!normal) return std::nullopt;
  // MQTT topics are case-sensitive, so one unit must have one spelling.
  return text::LowerCase(*normal);
}

}  // namespace serve::mqtt
