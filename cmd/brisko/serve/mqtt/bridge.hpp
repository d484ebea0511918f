#pragma once

// The MQTT bridge: a consumer of the scheduler's readings beside the HTTP
// answers. It publishes each unit's state, availability and Home Assistant
// discovery as the scheduler reads it, and hands each command to the
// unit's own turn, where the library's one switch writes it.

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/features.hpp"
#include "cmd/brisko/config/mqtt_settings.hpp"
#include "cmd/brisko/serve/mqtt/client.hpp"
#include "cmd/brisko/serve/mqtt/discovery.hpp"
#include "cmd/brisko/serve/mqtt/topics.hpp"
#include "cmd/brisko/serve/readings_sink.hpp"
#include "cmd/brisko/serve/scheduler.hpp"

namespace serve::mqtt {

// Commands waiting for one unit's turn; beyond them a command is refused.
inline constexpr int kMaxWaitingCommands = 4;

class Bridge final : public ReadingsSink {
 public:
  // The client id of settings, or "brisko-" and the host's name.
  Bridge(const boost::asio::any_io_executor& executor, const MqttSettings& settings,
         Scheduler& scheduler, std::chrono::milliseconds interval);

  brisko::Error Start() { return client_.Start(); }

  void UnitRead(const KnownUnit& unit) override;
  void UnitLeft(const KnownUnit& unit) override;

 private:
  // What has been published of a unit, to publish it again after a
  // reconnect and to publish only what changed.
  struct Unit {
    std::string id;
    std::string address;
    std::string availability;
    std::string state;
    // The state without its time: what a change is told by.
    std::string stateKey;
    SteadyClock::time_point statePublished{};
    std::optional<daikin::Features> features;
    bool featuresAsked = false;
    // Every entity config published, by topic: entities only join.
    std::map<std::string, std::string> configs;
    int waitingCommands = 0;
  };

  Unit* unitFor(const KnownUnit& known);
  void publishUnit(const KnownUnit& known, Unit& unit);
  void askFeatures(Unit& unit);
  void publishConfigs(const KnownUnit& known, Unit& unit);
  void connected();
  void publishAll();
  void message(const Message& message);
  void command(const CommandFor& target, const Message& message);
  void refuse(std::string_view id, std::string_view topic, const std::string& why);
  void publishResult(std::string_view id, const std::string& payload);

  Topics topics_;
  Scheduler& scheduler_;
  std::chrono::milliseconds interval_;
  Client client_;
  // By address, as the scheduler knows them.
  std::map<std::string, Unit, std::less<>> units_;
  std::map<std::string, std::string, std::less<>> addressOf_;
  // Units not published, told once: no MAC, or another's MAC.
  std::map<std::string, std::string, std::less<>> unpublished_;
};

}  // namespace serve::mqtt
