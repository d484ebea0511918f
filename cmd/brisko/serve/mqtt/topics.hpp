#pragma once

// The topics the bridge publishes and listens to, under the base topic
// ("brisko") and Home Assistant's discovery prefix ("homeassistant"); a
// unit's id is its MAC, 12 lower-case hex digits.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace serve::mqtt {

// The topics that command a unit: its JSON object, and the plain payloads
// of Home Assistant's climate entity.
enum class CommandTopic { kSet, kMode, kTemperature, kFan, kSwing, kPreset };

struct CommandFor {
  std::string id;
  CommandTopic topic = CommandTopic::kSet;
};

class Topics {
 public:
  Topics(std::string base, std::string discovery);

  std::string State(std::string_view id) const;
  std::string Availability(std::string_view id) const;
  std::string Result(std::string_view id) const;
  std::string Command(std::string_view id, CommandTopic topic) const;
  std::string Bridge() const { return base_ + "/bridge/availability"; }
  // Home Assistant says "online" here when it starts.
  std::string HomeAssistantStatus() const { return discovery_ + "/status"; }
  // <prefix>/<component>/<id>/<object>/config.
  std::string Config(std::string_view component, std::string_view id,
                     std::string_view object) const;

  // What the bridge subscribes to.
  std::vector<std::string> Subscriptions() const;
  // The unit and command a topic names; none for any other topic.
  std::optional<CommandFor> CommandOf(std::string_view topic) const;

 private:
  std::string base_;
  std::string discovery_;
};

// The id of a unit by its MAC as it wrote it ("40:9F:38:D1:07:AC" or
// "409F38D107AC"): "409f38d107ac"; none for text that is no MAC.
std::optional<std::string> UnitId(std::string_view mac);

}  // namespace serve::mqtt
