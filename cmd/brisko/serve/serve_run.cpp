#include "cmd/brisko/serve/serve_run.hpp"

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <fmt/format.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "cmd/brisko/config/version.hpp"
#include "cmd/brisko/run/secure_units.hpp"
#include "cmd/brisko/run/signal_watcher.hpp"
#include "cmd/brisko/serve/endpoints.hpp"
#include "cmd/brisko/serve/gauges_sink.hpp"
#include "cmd/brisko/serve/http_service.hpp"
#include "cmd/brisko/serve/mqtt/bridge.hpp"
#include "cmd/brisko/serve/scheduler.hpp"
#include "cmd/brisko/serve/service_metrics.hpp"
#include "cmd/brisko/settings/setting_table.hpp"
#include "cmd/brisko/settings/settings_file.hpp"
#include "pkg/logger/logger.hpp"
#include "pkg/text/quote.hpp"

namespace serve {
namespace {

namespace asio = boost::asio;

// What the command line and the file ask of the service together, by
// each setting's precedence.
struct ServiceSettings {
  ScheduleSettings schedule;
  std::optional<ListenAddress> listen;
  KeySettings keys;
  MqttSettings mqtt;
};

// The broker's password from its file, a relative path being the
// configuration file's folder's (under systemd, another credential).
brisko::Error readPassword(MqttSettings& mqtt, const std::string& configPath) {
  if (mqtt.passwordFile.empty()) return {};
  std::filesystem::path file(mqtt.passwordFile);
  if (file.is_relative()) file = std::filesystem::path(configPath).parent_path() / file;
  return ReadPasswordFile(file.string(), mqtt.password);
}

bool sameMqtt(const MqttSettings& a, const MqttSettings& b) {
  auto brokerText = [](const MqttSettings& m) {
    return m.broker ? MqttUrlText(*m.broker) : std::string();
  };
  return brokerText(a) == brokerText(b) && a.username == b.username && a.password == b.password &&
         a.clientId == b.clientId && a.baseTopic == b.baseTopic &&
         a.discoveryPrefix == b.discoveryPrefix;
}

// Under systemd, the file comes as a credential (LoadCredential=), which
// the service's user alone can read: a file named config.yaml in
// $CREDENTIALS_DIRECTORY stands in for the default one.
std::string configPath(const Settings& s) {
  if (s.configFileGiven) return s.configFile;
  const char* credentials = std::getenv("CREDENTIALS_DIRECTORY");
  if (credentials != nullptr && credentials[0] == '/') {
    return std::string(credentials) + "/" + std::string(kDefaultConfigFile);
  }
  return s.configFile;
}

std::pair<ServiceSettings, brisko::Error> load(const Settings& given, const std::string& path) {
  auto [file, err] = ReadConfigForRun(
      path, given.configFileGiven ? ConfigPresence::kRequired : ConfigPresence::kOptional);
  if (err) return {{}, err};
  Settings s = given;
  TakeFromFile(s, file);
  ServiceSettings out;
  out.schedule = ScheduleSettings{
      .address = s.address,
      .name = s.name,
      .verbose = s.Verbose,
      .interval = s.serve.interval,
      .rediscover = s.serve.rediscover,
  };
  out.listen = s.serve.listen;
  // No person watches a service: a unit met for the first time is never
  // trusted by it (serve refuses --trust-new).
  out.keys = KeySettings{
      .key = s.key, .keys = s.keys, .uuid = s.uuid, .trustNew = false, .verbose = s.Verbose};
  out.mqtt = s.serve.mqtt;
  if (out.mqtt.broker) {
    if (auto passwordErr = readPassword(out.mqtt, path)) return {{}, passwordErr};
  }
  return {std::move(out), {}};
}

bool sameListen(const std::optional<ListenAddress>& a, const std::optional<ListenAddress>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return a->host == b->host && a->port == b->port;
}

// SIGHUP: the file read anew; a file that cannot be read or decoded keeps
// the settings in force, and says why.
class Reloader {
 public:
  Reloader(asio::io_context& io, const Settings& s, std::string path, Scheduler& scheduler,
           std::optional<ListenAddress> listen, MqttSettings mqtt)
      : hangups_(io, SIGHUP),
        settings_(s),
        path_(std::move(path)),
        scheduler_(scheduler),
        listen_(std::move(listen)),
        mqtt_(std::move(mqtt)) {
    await();
  }

 private:
  void await() {
    hangups_.async_wait([this](const boost::system::error_code& ec, int) {
      if (ec) return;
      reload();
      await();
    });
  }

  void reload() {
    if (!settings_.Quiet) logger::Infof("Read yaml config {}", text::Quote(path_));
    auto [next, err] = load(settings_, path_);
    if (err) {
      logger::Error(fmt::format("Could not reload config: {}; keeping the settings in force", err));
      return;
    }
    if (!sameListen(next.listen, listen_)) {
      logger::Warnf("serve: listen changes only with a restart; still serving where it was");
    }
    if (!sameMqtt(next.mqtt, mqtt_)) {
      logger::Warnf("serve: mqtt changes only with a restart; still publishing where it was");
    }
    scheduler_.Reconfigure(std::move(next.schedule),
                           std::make_unique<SecureUnits>(std::move(next.keys)));
  }

  asio::signal_set hangups_;
  const Settings& settings_;
  std::string path_;
  Scheduler& scheduler_;
  std::optional<ListenAddress> listen_;
  MqttSettings mqtt_;
};

}  // namespace

}  // namespace serve

int runServe(const Settings& s) {
  using namespace serve;
  // Standard error is the service's log (journald's, under systemd).
  logger::MoveOutputLinesToStandardError();
  std::string path = configPath(s);
  if (!s.Quiet) logger::Infof("Read yaml config {}", text::Quote(path));
  auto [service, err] = load(s, path);
  if (err) logger::Fatalf("Could not load config: {}", err);
  if (!s.Quiet) logger::Infof("Brisko {}", kVersion);
  StartSignalWatcher(s.Quiet);

  asio::io_context io(1);
  Scheduler scheduler(io.get_executor(), service.schedule,
                      std::make_unique<SecureUnits>(std::move(service.keys)));
  GaugesSink gauges;
  ServiceMetrics metrics;
  scheduler.AddSink(gauges);
  scheduler.AddSink(metrics);
  Endpoints endpoints(scheduler, gauges, metrics);
  std::optional<HttpService> http;
  if (service.listen) {
    http.emplace(io.get_executor(),
                 [&endpoints](std::string_view target) { return endpoints.Answer(target); });
    std::string bound;
    if (auto listenErr = http->Listen(*service.listen, bound)) {
      logger::Fatalf("Error: {}", listenErr);
    }
    if (!s.Quiet) logger::Infof("Serving HTTP on {}", bound);
  } else if (!s.Quiet) {
    logger::Infof("Serving no HTTP (--listen off)");
  }
  std::optional<mqtt::Bridge> bridge;
  if (service.mqtt.broker) {
    bridge.emplace(io.get_executor(), service.mqtt, scheduler, service.schedule.interval);
    scheduler.AddSink(*bridge);
    if (auto mqttErr = bridge->Start()) logger::Fatalf("Error: {}", mqttErr);
    if (!s.Quiet) {
      logger::Infof("Publishing over MQTT to {}", MqttUrlText(*service.mqtt.broker));
    }
  }
  Reloader reloader(io, s, path, scheduler, service.listen, service.mqtt);
  scheduler.Start();
  io.run();
  return 1;
}
