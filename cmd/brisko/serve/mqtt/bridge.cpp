#include "cmd/brisko/serve/mqtt/bridge.hpp"

#include <unistd.h>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "api/switch.hpp"
#include "cmd/brisko/output/json_report.hpp"
#include "cmd/brisko/output/unit_json.hpp"
#include "cmd/brisko/run/unit_error.hpp"
#include "cmd/brisko/serve/mqtt/command.hpp"
#include "pkg/logger/logger.hpp"
#include "pkg/text/quote.hpp"

namespace serve::mqtt {
namespace {

namespace asio = boost::asio;
using unit_json::Object;

constexpr std::string_view kOnline = "online";
constexpr std::string_view kOffline = "offline";

// "brisko-" and the host's name, in the letters a client id may hold.
std::string defaultClientId() {
  char host[256] = {};
  std::string id = "brisko";
  if (gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') {
    id += '-';
    for (const char* c = host; *c != '\0' && id.size() < 64; ++c) {
      bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                   (*c >= '0' && *c <= '9') || *c == '-' || *c == '_';
      id += plain ? *c : '_';
    }
  }
  return id;
}

Connection connectionOf(const MqttSettings& settings, const Topics& topics) {
  Connection connection;
  connection.broker = *settings.broker;
  connection.clientId = settings.clientId.empty() ? defaultClientId() : settings.clientId;
  connection.username = settings.username;
  connection.password = settings.password;
  connection.willTopic = topics.Bridge();
  connection.willPayload = std::string(kOffline);
  connection.subscriptions = topics.Subscriptions();
  return connection;
}

// The state line with its time left out: two reads that found the unit as
// it was give the same key.
std::string withoutTime(const std::string& line) {
  constexpr std::string_view kTime = "\"time\":\"";
  std::size_t at = line.find(kTime);
  if (at == std::string::npos) return line;
  std::size_t end = line.find('"', at + kTime.size());
  if (end == std::string::npos) return line;
  return line.substr(0, at) + line.substr(end + 1);
}

std::string dumped(const Object& object) {
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string failure(const std::string& why) {
  Object result = Object::object();
  result["ok"] = false;
  unit_json::PutText(result, "error", why);
  return dumped(result);
}

// What the unit confirmed, as -o json shows a switch's "written".
std::string written(const daikin::Daikin& unit, const daikin::SwitchResult& result) {
  Object wrote = Object::object();
  if (result.ControlWritten && unit.ControlInfo) {
    unit_json::PutControl(wrote, *unit.ControlInfo, unit_json::Unreported::kLeftOut);
  }
  unit_json::PutFollowUps(wrote, result.FollowUps);
  if (!result.ZonesWritten.empty()) unit_json::PutZones(wrote, result.ZonesWritten);
  Object answer = Object::object();
  answer["ok"] = true;
  answer["written"] = std::move(wrote);
  return dumped(answer);
}

}  // namespace

Bridge::Bridge(const asio::any_io_executor& executor, const MqttSettings& settings,
               Scheduler& scheduler, std::chrono::milliseconds interval)
    : topics_(settings.baseTopic, settings.discoveryPrefix),
      scheduler_(scheduler),
      interval_(interval),
      client_(executor, connectionOf(settings, topics_),
              Handlers{.connected = [this] { connected(); },
                       .message = [this](const Message& m) { message(m); }}) {}

Bridge::Unit* Bridge::unitFor(const KnownUnit& known) {
  const std::string& address = known.handle.Address;
  if (auto it = units_.find(address); it != units_.end()) return &it->second;
  std::optional<std::string> id = UnitId(known.mac);
  if (!id && known.last.BasicInfo) id = UnitId(known.last.BasicInfo->Mac.value);
  std::string why;
  if (!id) {
    // Not read yet: its MAC may come with its first read.
    if (known.state != UnitState::kUp) return nullptr;
    why = "it gives no MAC";
  } else if (auto other = addressOf_.find(*id); other != addressOf_.end()) {
    why = "its MAC is " + other->second + "'s";
  }
  if (!why.empty()) {
    if (unpublished_.emplace(address, why).second) {
      logger::Warnf("{}: not published over MQTT: {}", address, why);
    }
    return nullptr;
  }
  unpublished_.erase(address);
  addressOf_.emplace(*id, address);
  Unit& unit = units_[address];
  unit.id = *id;
  unit.address = address;
  return &unit;
}

void Bridge::UnitRead(const KnownUnit& known) {
  // One the service may not read is no device of Home Assistant's.
  if (known.state == UnitState::kUntrusted || known.state == UnitState::kNew) return;
  Unit* unit = unitFor(known);
  if (unit == nullptr) return;
  std::string availability(known.state == UnitState::kUp ? kOnline : kOffline);
  if (availability != unit->availability) {
    unit->availability = availability;
    client_.Publish(topics_.Availability(unit->id), availability, true);
  }
  if (known.state != UnitState::kUp || !known.lastRead) return;
  std::string line = JsonStatusLine(known.last, *known.lastRead);
  std::string key = withoutTime(line);
  // After each read that changed anything, and at least once an interval:
  // the reads of the interval come start to start, so half of it tells
  // a read after a command from the next one of the interval.
  auto now = SteadyClock::now();
  bool due = now - unit->statePublished >= interval_ / 2;
  unit->state = std::move(line);
  if (key != unit->stateKey || due) {
    unit->stateKey = std::move(key);
    unit->statePublished = now;
    client_.Publish(topics_.State(unit->id), unit->state, true);
  }
  if (!unit->features) {
    askFeatures(*unit);
    return;
  }
  publishConfigs(known, *unit);
}

// What the unit can set besides its control settings shapes its climate
// entity: read once, in the unit's own turn, with no read after it.
void Bridge::askFeatures(Unit& unit) {
  if (unit.featuresAsked) return;
  unit.featuresAsked = true;
  auto features = std::make_shared<daikin::Features>();
  std::string address = unit.address;
  UnitWork work;
  work.readAfter = false;
  work.run = [features](daikin::Daikin& handle) -> asio::awaitable<daikin::Error> {
    co_return co_await handle.ReadFeatures(*features);
  };
  work.done = [this, features, address](const daikin::Error& err) {
    auto it = units_.find(address);
    auto known = scheduler_.Units().find(address);
    if (it == units_.end() || known == scheduler_.Units().end()) return;
    if (err) {
      // Its climate entity then offers no swing and no presets.
      logger::Warnf("{}; published without its swing and special modes", UnitError(address, err));
      *features = {};
    }
    it->second.features = *features;
    publishConfigs(*known->second, it->second);
  };
  if (!scheduler_.Submit(address, std::move(work))) unit.featuresAsked = false;
}

void Bridge::publishConfigs(const KnownUnit& known, Unit& unit) {
  if (!known.last.BasicInfo) return;
  DiscoveredUnit discovered{.id = unit.id, .last = known.last, .features = *unit.features};
  for (EntityConfig& config : DiscoveryConfigs(discovered, topics_)) {
    auto [it, added] = unit.configs.try_emplace(config.topic, config.payload);
    if (!added && it->second == config.payload) continue;
    it->second = std::move(config.payload);
    client_.Publish(it->first, it->second, true);
  }
}

void Bridge::UnitLeft(const KnownUnit& known) {
  unpublished_.erase(known.handle.Address);
  auto it = units_.find(known.handle.Address);
  if (it == units_.end()) return;
  Unit& unit = it->second;
  // Empty retained payloads: Home Assistant removes the entities, and the
  // broker forgets the unit.
  for (const auto& [topic, payload] : unit.configs) client_.Publish(topic, "", true);
  client_.Publish(topics_.State(unit.id), "", true);
  client_.Publish(topics_.Availability(unit.id), "", true);
  addressOf_.erase(unit.id);
  units_.erase(it);
}

void Bridge::connected() {
  client_.Publish(topics_.Bridge(), kOnline, true);
  publishAll();
}

// After a connect, and when Home Assistant starts: the configs first, so
// that the entities exist when their states come.
void Bridge::publishAll() {
  for (const auto& [address, unit] : units_) {
    for (const auto& [topic, payload] : unit.configs) client_.Publish(topic, payload, true);
  }
  for (const auto& [address, unit] : units_) {
    if (!unit.availability.empty()) {
      client_.Publish(topics_.Availability(unit.id), unit.availability, true);
    }
    if (!unit.state.empty()) client_.Publish(topics_.State(unit.id), unit.state, true);
  }
}

void Bridge::message(const Message& message) {
  if (message.topic == topics_.HomeAssistantStatus()) {
    if (message.payload == kOnline) publishAll();
    return;
  }
  if (auto target = topics_.CommandOf(message.topic)) command(*target, message);
}

void Bridge::refuse(std::string_view id, std::string_view topic, const std::string& why) {
  logger::Warnf("MQTT {}: {}; nothing written", topic, why);
  publishResult(id, failure(why));
}

void Bridge::publishResult(std::string_view id, const std::string& payload) {
  client_.Publish(topics_.Result(id), payload, false);
}

void Bridge::command(const CommandFor& target, const Message& message) {
  const std::string& topic = message.topic;
  if (message.tooLarge > 0) {
    return refuse(
        target.id, topic,
        fmt::format("a payload of {} bytes, more than {}", message.tooLarge, kMaxPayloadBytes));
  }
  auto found = addressOf_.find(target.id);
  if (found == addressOf_.end()) {
    return refuse(target.id, topic, "no unit " + text::Quote(target.id) + " is served");
  }
  auto request = std::make_shared<daikin::SwitchRequest>();
  if (auto err = ParseCommand(target.topic, message.payload, *request)) {
    return refuse(target.id, topic, err.Message());
  }
  Unit& unit = units_.at(found->second);
  if (unit.waitingCommands >= kMaxWaitingCommands) {
    return refuse(target.id, topic,
                  fmt::format("{} commands wait for the unit already", kMaxWaitingCommands));
  }
  std::string address = unit.address;
  std::string id = unit.id;
  auto result = std::make_shared<daikin::SwitchResult>();
  UnitWork work;
  work.run = [request, result](daikin::Daikin& handle) -> asio::awaitable<daikin::Error> {
    *result = co_await daikin::Switch(handle, *request);
    co_return result->Err;
  };
  work.done = [this, address, id, topic, result](const daikin::Error& err) {
    if (auto it = units_.find(address); it != units_.end()) --it->second.waitingCommands;
    auto known = scheduler_.Units().find(address);
    if (err) {
      std::string line = UnitError(address, err);
      bool wrote =
          result->ControlWritten || result->FollowUps.Any() || !result->ZonesWritten.empty();
      logger::Warnf("MQTT {}: {}{}", topic, line, wrote ? "" : "; nothing written");
      publishResult(id, failure(line));
      return;
    }
    if (known == scheduler_.Units().end()) return;
    publishResult(id, written(known->second->handle, *result));
  };
  if (!scheduler_.Submit(address, std::move(work))) {
    return refuse(id, topic, "the unit is not read now");
  }
  ++unit.waitingCommands;
}

}  // namespace serve::mqtt
