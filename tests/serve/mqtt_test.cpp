// brisko serve --mqtt against Debian's mosquitto on loopback, with
// mosquitto_sub and mosquitto_pub as the real clients and simulated units
// of every kind: what is published, what a command writes, and what
// happens when the broker or a unit goes away.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/units.hpp"
#include "tests/serve/broker.hpp"
#include "tests/serve/service.hpp"
#include "tests/support/joined.hpp"

namespace serve_test {
namespace {

using e2e::Sim;
using e2e::TempDir;
using Json = nlohmann::json;
using Words = std::vector<std::string>;

const std::string kKey = "0123456789012";

// The unit's object of -o json status, less its time.
Json withoutTime(const std::string& line) {
  Json object = Json::parse(line);
  object.erase("time");
  return object;
}

// What a simulator was asked to write, in order: the classic writes'
// request lines, a JSON unit's leaves.
Words writesOf(Sim& sim) {
  Words writes;
  for (const std::string& line : sim.Log()) {
    if (line.find("/set_") != std::string::npos || line.starts_with("write ")) {
      writes.push_back(line);
    }
  }
  return writes;
}

// The service ended, and every line of its log.
std::string stopped(Service& service) {
  std::string log;
  for (const std::string& line : service.Lines()) log += line + "\n";
  return log + service.Stop().out;
}

// No line of the log is ThreadSanitizer's (the tsan build runs these
// tests: Paho's threads hand everything to the loop).
void expectNoRaces(const std::string& log) {
  EXPECT_EQ(log.find("ThreadSanitizer"), std::string::npos) << log;
}

struct Kind {
  std::string name;
  Words simOptions;
  Words keyArgs;
  // Commands, each as (topic after <base>/<id>/, payload) and the brisko
  // run that asks the same of the unit.
  std::vector<std::pair<std::pair<std::string, std::string>, Words>> commands;
};

std::vector<Kind> kinds() {
  using Command = std::pair<std::pair<std::string, std::string>, Words>;
  std::vector<Command> climate = {
      {{"set", R"({"power":"on","mode":"Heat","target_temperature":22.5,"fan":"Silent"})"},
       {"on", "--mode", "4", "-t", "22.5", "--fan", "B"}},
      {{"mode/set", "cool"}, {"on", "--mode", "3"}},
      {{"temperature/set", "23"}, {"on", "-t", "23"}},
      {{"fan_mode/set", "3"}, {"on", "--fan", "5"}},
      {{"swing_mode/set", "vertical"}, {"on", "--swing", "vertical"}},
      {{"set", R"({"power":"on","powerful":"on","econo":"off"})"},
       {"on", "--powerful", "on", "--econo", "off"}},
      {{"set", R"({"power":"on","streamer":"on","demand":60})"},
       {"on", "--streamer", "on", "--demand", "60"}},
      {{"mode/set", "off"}, {"off"}},
  };
  std::vector<Command> airbase = {
      {{"set", R"({"power":"on","mode":"Heat","target_temperature":21})"},
       {"on", "--mode", "4", "-t", "21"}},
      {{"fan_mode/set", "5"}, {"on", "--fan", "7"}},
      {{"set", R"({"zones":{"Kitchen":"off"}})"}, {"off", "--zone", "Kitchen"}},
      {{"mode/set", "off"}, {"off"}},
  };
  return {
      {"classic", e2e::FixedUnit({"--mac", "0A0000000001"}), {}, climate},
      {"dsiot",
       {"--protocol", "dsiot", "--mac", "0A0000000002"},
       {},
       {climate.begin(), climate.begin() + 6}},
      {"secure",
       {"--protocol", "secure", "--key", kKey, "--mac", "0A0000000003"},
       {"-k", kKey},
       {climate[0], climate[1], climate[7]}},
      {"airbase",
       {"--protocol", "airbase", "--zones", "Kitchen,Bedroom", "--mac", "0A0000000004"},
       {},
       airbase},
  };
}

// The topics of a config that the service must publish or take, each one
// of those it uses.
void expectOwnTopics(const Json& config, const std::string& id) {
  const std::set<std::string> own = {
      "brisko/" + id + "/state",          "brisko/" + id + "/availability",
      "brisko/bridge/availability",       "brisko/" + id + "/set",
      "brisko/" + id + "/mode/set",       "brisko/" + id + "/temperature/set",
      "brisko/" + id + "/fan_mode/set",   "brisko/" + id + "/swing_mode/set",
      "brisko/" + id + "/preset_mode/set"};
  for (const auto& [key, value] : config.items()) {
    if (key.ends_with("_topic")) {
      EXPECT_TRUE(own.contains(value.get<std::string>())) << key;
    }
  }
  for (const Json& availability : config["availability"]) {
    EXPECT_TRUE(own.contains(availability["topic"].get<std::string>()));
  }
}

// Each config as Home Assistant's platforms take it: the keys they
// require, the device, availability on both topics.
void expectConfigs(Subscriber& sub, const std::string& id, const Kind& kind) {
  std::set<std::string> entities;
  for (const auto& [topic, payload] : sub.Messages()) {
    if (!topic.starts_with("homeassistant/") || topic.find("/" + id + "/") == std::string::npos) {
      continue;
    }
    SCOPED_TRACE(topic);
    Json config = Json::parse(payload);
    std::string component = topic.substr(14, topic.find('/', 14) - 14);
    entities.insert(component + "/" + config["unique_id"].get<std::string>());
    EXPECT_EQ(config["device"]["identifiers"], Json::array({id}));
    EXPECT_EQ(config["device"]["manufacturer"], "Daikin");
    EXPECT_EQ(config["device"]["sw_version"].get<std::string>().empty(), false);
    EXPECT_EQ(config["availability_mode"], "all");
    EXPECT_EQ(config["availability"].size(), 2u);
    expectOwnTopics(config, id);
    if (component == "sensor") {
      EXPECT_TRUE(config.contains("state_topic"));
    }
    if (component == "switch") {
      EXPECT_TRUE(config.contains("command_topic"));
    }
    if (component == "climate") {
      EXPECT_EQ(config["mode_command_topic"], "brisko/" + id + "/mode/set");
      EXPECT_EQ(config["temp_step"], kind.name == "airbase" ? 1.0 : 0.5);
      EXPECT_EQ(config["modes"][0], "off");
    }
  }
  const std::string prefix = "brisko_" + id + "_";
  EXPECT_TRUE(entities.contains("climate/" + prefix + "climate"));
  EXPECT_TRUE(entities.contains("sensor/" + prefix + "outside_temperature"));
  if (kind.name == "airbase") {
    EXPECT_TRUE(entities.contains("switch/" + prefix + "zone_1"));
    EXPECT_TRUE(entities.contains("switch/" + prefix + "zone_2"));
    EXPECT_FALSE(entities.contains("sensor/" + prefix + "energy_today"));
  } else {
    EXPECT_TRUE(entities.contains("sensor/" + prefix + "energy_today"));
  }
  if (kind.name == "classic") {
    EXPECT_TRUE(entities.contains("switch/" + prefix + "streamer"));
    EXPECT_TRUE(entities.contains("sensor/" + prefix + "compressor_frequency"));
  }
}

class MqttTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The secure units' UUID and pins stay in the test's folder.
    setenv("XDG_STATE_HOME", (dir_.path() / "state").c_str(), 1);
  }
  TempDir dir_;
};

// For each kind: the configs appear, the state is -o json status of the
// same unit, and each command writes what brisko on would, on a twin
// simulator started alike.
TEST_F(MqttTest, EveryKindIsDiscoveredPublishedAndSwitchedAsBriskoWould) {
  Broker broker;
  const std::vector<Kind> all = kinds();
  for (std::size_t k = 0; k < all.size(); ++k) {
    const Kind& kind = all[k];
    SCOPED_TRACE(kind.name);
    Sim served(kind.simOptions);
    Sim twin(kind.simOptions);
    Subscriber sub(broker, {"#"});
    Words args = {"-a", served.address(), "--interval", "200ms", "--mqtt", broker.Url()};
    args.insert(args.end(), kind.keyArgs.begin(), kind.keyArgs.end());
    Service service(args, dir_);
    const std::string id = "0a000000000" + std::to_string(k + 1);
    ASSERT_TRUE(sub.Await("brisko/bridge/availability", "online"));
    ASSERT_TRUE(sub.Await("brisko/" + id + "/availability", "online"));
    ASSERT_TRUE(sub.Await("homeassistant/climate/" + id + "/climate/config"));

    Words status = {"-q", "-o", "json", "status", "-a", served.address()};
    status.insert(status.end(), kind.keyArgs.begin(), kind.keyArgs.end());
    support::ProcessResult read = e2e::Brisko(status, dir_);
    ASSERT_EQ(read.exit_code, 0) << read.err;
    // The readings move once a minute: a state of the same minute matches.
    Json want = withoutTime(read.out);
    EXPECT_TRUE(Eventually([&] {
      auto state = sub.Last("brisko/" + id + "/state");
      return state && withoutTime(*state) == want;
    })) << read.out;
    expectConfigs(sub, id, kind);

    for (const auto& [message, briskoArgs] : kind.commands) {
      SCOPED_TRACE(message.first + " " + message.second);
      ASSERT_TRUE(Publish(broker, "brisko/" + id + "/" + message.first, message.second));
      auto result = sub.Await("brisko/" + id + "/result");
      ASSERT_TRUE(result);
      EXPECT_EQ(Json::parse(*result)["ok"], true) << *result;
      Words run = briskoArgs;
      run.insert(run.end(), {"-q", "-a", twin.address()});
      run.insert(run.end(), kind.keyArgs.begin(), kind.keyArgs.end());
      EXPECT_EQ(e2e::Brisko(run, dir_).exit_code, 0);
    }
    // Refused before any write: a zone the unit lacks.
    ASSERT_TRUE(Publish(broker, "brisko/" + id + "/set", R"({"zones":{"Attic":"on"}})"));
    auto refused = sub.Await("brisko/" + id + "/result");
    ASSERT_TRUE(refused);
    EXPECT_EQ(Json::parse(*refused)["ok"], false);
    EXPECT_TRUE(service.AwaitLine("no zone named \"Attic\""));
    expectNoRaces(stopped(service));
    Words twinWrites = writesOf(twin);
    Words servedWrites = writesOf(served);
    EXPECT_EQ(support::Joined(servedWrites), support::Joined(twinWrites));
  }
}

// Home Assistant's preset is one of eco, boost and none: eco writes econo
// on and powerful off, and no control settings (the power stays as it is).
TEST_F(MqttTest, APresetWritesOnlyTheSpecialModes) {
  Broker broker;
  Sim sim(e2e::FixedUnit({"--mac", "0A00000000CC"}));
  Subscriber sub(broker, {"brisko/#"});
  Service service({"-a", sim.address(), "--interval", "1h", "--mqtt", broker.Url()}, dir_);
  const std::string unit = "brisko/0a00000000cc/";
  ASSERT_TRUE(sub.Await(unit + "state"));
  ASSERT_TRUE(Publish(broker, unit + "preset_mode/set", "eco"));
  auto result = sub.Await(unit + "result");
  ASSERT_TRUE(result);
  EXPECT_EQ(Json::parse(*result)["written"],
            Json::parse(R"({"special_modes":{"powerful":false,"econo":true}})"));
  // The read right after it shows the new state.
  ASSERT_TRUE(sub.Await(unit + "state", "\"econo\":true"));
  expectNoRaces(stopped(service));
  EXPECT_EQ(support::Joined(writesOf(sim)),
            "[GET /aircon/set_special_mode?spmode_kind=1&set_spmode=0 HTTP/1.1]"
            "[GET /aircon/set_special_mode?spmode_kind=2&set_spmode=1 HTTP/1.1]");
}

// The TCP sockets the process listens on, by their port: those of its
// descriptors that /proc/PID/net/tcp and tcp6 show in state LISTEN (0A).
std::vector<std::string> listeningPorts(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::set<std::string> sockets;
  for (const auto& fd : std::filesystem::directory_iterator(proc + "/fd")) {
    std::error_code ec;
    std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
    if (!ec && target.starts_with("socket:[")) sockets.insert(target.substr(8, target.size() - 9));
  }
  std::vector<std::string> ports;
  for (const char* table : {"/net/tcp", "/net/tcp6"}) {
    std::ifstream lines(proc + table);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeout >> inode;
      if (state == "0A" && sockets.contains(inode)) ports.push_back(local.substr(local.find(':')));
    }
  }
  return ports;
}

// --listen off: no HTTP at all, and the bridge publishes and takes
// commands all the same.
TEST_F(MqttTest, WithListenOffOnlyMqttServes) {
  Broker broker;
  Sim sim(e2e::FixedUnit({"--mac", "0A00000000FF"}));
  Subscriber sub(broker, {"brisko/#"});
  Service service(
      {"--listen", "off", "-a", sim.address(), "--interval", "1h", "--mqtt", broker.Url()}, dir_);
  const std::string unit = "brisko/0a00000000ff/";
  ASSERT_TRUE(sub.Await(unit + "state"));
  ASSERT_TRUE(Publish(broker, unit + "mode/set", "heat"));
  auto result = sub.Await(unit + "result");
  ASSERT_TRUE(result);
  EXPECT_EQ(Json::parse(*result)["ok"], true) << *result;
  ASSERT_TRUE(sub.Await(unit + "state", "\"name\":\"Heat\""));
  EXPECT_EQ(listeningPorts(service.pid()), Words{});
  {
    // As a service that listens shows its port.
    Service http({"-a", sim.address(), "--interval", "1h"}, dir_);
    char port[8];
    std::snprintf(port, sizeof port, ":%04X", http.port());
    EXPECT_EQ(listeningPorts(http.pid()), Words{port});
  }
  std::string log = stopped(service);
  EXPECT_NE(log.find("Serving no HTTP (--listen off)"), std::string::npos) << log;
  EXPECT_EQ(log.find("Serving HTTP"), std::string::npos) << log;
}

// Each hostile payload is one WARN line and a result; nothing is written,
// and the service goes on.
TEST_F(MqttTest, HostilePayloadsAreOneWarningEachAndWriteNothing) {
  Broker broker;
  Sim sim(e2e::FixedUnit({"--mac", "0A00000000AA"}));
  Subscriber sub(broker, {"brisko/+/result", "brisko/+/availability"});
  Service service({"-a", sim.address(), "--interval", "1h", "--mqtt", broker.Url()}, dir_);
  ASSERT_TRUE(sub.Await("brisko/0a00000000aa/availability", "online")) << stopped(service);
  const std::string set = "brisko/0a00000000aa/set";
  struct Case {
    std::string topic;
    std::string payload;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {set, "power on", "the payload is not JSON"},
      {set, std::string(20000, '{'), "a payload of 20000 bytes, more than 16384"},
      {set, std::string(50, '[') + std::string(50, ']'), "nests deeper than 2 levels"},
      {set, R"({"power":true})", "power is true or false, not \"on\" or \"off\""},
      {set, R"({"target_temperature":"22"})", "target_temperature is a string, not a number"},
      {set, R"({"target_temperature":99})", "target_temperature 99 is outside 10 to 32"},
      {set, R"({"mode":"Turbo"})", "mode \"Turbo\" is none of Auto, Dehumidify, Cool, Heat, Fan"},
      {set, R"({"speed":"max"})", "\"speed\" is no setting"},
      {set, R"({"demand":33})", "demand 33 is not"},
      {set, R"({})", "the payload names no setting"},
      {set, "\xff\xfe", "the payload is not UTF-8 text"},
      {set, R"({"zones":{"Kitchen":"on"}})", "no zone named \"Kitchen\""},
      {"brisko/0a00000000aa/fan_mode/set", "9", "fan_mode \"9\" is none of"},
      {"brisko/0a00000000aa/temperature/set", "nan", "temperature \"nan\" is not a number"},
      {"brisko/ffffffffffff/set", R"({"power":"on"})", "no unit \"ffffffffffff\" is served"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    ASSERT_TRUE(Publish(broker, c.topic, c.payload));
    std::string id = c.topic.substr(7, 12);
    auto result = sub.Await("brisko/" + id + "/result");
    ASSERT_TRUE(result);
    Json answer = Json::parse(*result);
    EXPECT_EQ(answer["ok"], false);
    EXPECT_NE(answer["error"].get<std::string>().find(c.reason), std::string::npos) << *result;
    EXPECT_TRUE(service.AwaitLine(c.reason));
  }
  std::string log = stopped(service);
  EXPECT_EQ(e2e::Count(log, "WARN"), cases.size()) << log;
  EXPECT_EQ(e2e::Count(log, "; nothing written"), cases.size()) << log;
  expectNoRaces(log);
  EXPECT_EQ(writesOf(sim), Words{});
}

// The broker killed and started again: the service connects anew and
// publishes availability, configs and states again (the broker kept
// nothing). A unit that stops answering goes offline and comes back; the
// service's end leaves its last will.
TEST_F(MqttTest, TheServiceOutlivesTheBrokerAndTheUnit) {
  Broker broker;
  auto sim = std::make_unique<Sim>(e2e::FixedUnit({"--mac", "0A00000000BB"}));
  std::string address = sim->address();
  const std::string unit = "brisko/0a00000000bb/";
  Service service({"-a", address, "--interval", "50ms", "--mqtt", broker.Url()}, dir_);
  {
    Subscriber sub(broker, {"#"});
    ASSERT_TRUE(sub.Await(unit + "state"));
  }
  broker.Restart();
  ASSERT_TRUE(service.AwaitLine("MQTT: lost the connection"));
  {
    Subscriber sub(broker, {"#"});
    ASSERT_TRUE(sub.Await("brisko/bridge/availability", "online"));
    ASSERT_TRUE(sub.Await("homeassistant/climate/0a00000000bb/climate/config"));
    ASSERT_TRUE(sub.Await(unit + "availability", "online"));
    ASSERT_TRUE(sub.Await(unit + "state"));

    sim.reset();
    ASSERT_TRUE(sub.Await(unit + "availability", "offline"));
    Sim again(e2e::FixedUnit({"--mac", "0A00000000BB"}), {}, address);
    ASSERT_TRUE(sub.Await(unit + "availability", "online"));

    std::string log = stopped(service);
    ASSERT_TRUE(sub.Await("brisko/bridge/availability", "offline"));
    expectNoRaces(log);
  }
}

}  // namespace
}  // namespace serve_test

namespace serve_test {
namespace {

// A test CA and the broker's certificates, made with openssl: one for
// localhost signed by the CA, one by a CA nobody trusts, one for another
// name, and one with a 1024-bit key signed with SHA-1, as the units'
// adapters have (which the adapters' own TLS context takes).
class TestCa {
 public:
  explicit TestCa(const TempDir& dir) : dir_(dir.path().string()) {
    make("ca", "", "/CN=brisko test CA", "2048");
    make("other-ca", "", "/CN=an untrusted test CA", "2048");
    make("broker", "ca", "/CN=localhost", "2048", "DNS:localhost");
    make("stranger", "other-ca", "/CN=localhost", "2048", "DNS:localhost");
    make("misnamed", "ca", "/CN=broker.example", "2048", "DNS:broker.example");
    make("weak", "ca", "/CN=localhost", "1024", "DNS:localhost", "-sha1");
    // The broker's own OpenSSL takes the weak key; only brisko's refuses it.
    std::ofstream(dir_ + "/weak-openssl.cnf")
        << "openssl_conf = init\n[init]\nssl_conf = ssl\n[ssl]\nsystem_default = "
           "defaults\n[defaults]\nCipherString = DEFAULT:@SECLEVEL=0\n";
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  void make(const std::string& name, const std::string& issuer, const std::string& subject,
            const std::string& bits, const std::string& altName = "",
            const std::string& digest = "-sha256") {
    std::string key = Path(name + ".key");
    std::string cert = Path(name + ".pem");
    std::string command = "openssl req -new -newkey rsa:" + bits + " -nodes -keyout " + key +
                          " -subj '" + subject + "'";
    if (issuer.empty()) {
      command += " -x509 -days 2 -out " + cert;
    } else {
      command += " -addext 'subjectAltName=" + altName + "' -out " + Path(name + ".csr") +
                 " && openssl x509 -req -in " + Path(name + ".csr") + " -CA " +
                 Path(issuer + ".pem") + " -CAkey " + Path(issuer + ".key") +
                 " -CAcreateserial -copy_extensions copy -days 2 " + digest + " -out " + cert;
    }
    ASSERT_TRUE(support::Shell(command + " 2>/dev/null"));
  }

  std::string dir_;
};

// mqtts:// checks the broker's certificate against the system's CA store:
// a user who runs a CA of their own adds it there, or points OpenSSL's
// SSL_CERT_FILE at it, as this test does. A certificate that the store or
// OpenSSL's defaults refuse is refused, and nothing is published.
TEST_F(MqttTest, TlsChecksTheBrokerAgainstTheSystemsCaStore) {
  TestCa ca(dir_);
  setenv("SSL_CERT_FILE", ca.Path("ca.pem").c_str(), 1);
  struct Case {
    std::string certificate;
    std::string refusal;  // empty: connected
    std::string opensslConf = "";
  };
  const std::vector<Case> cases = {
      {"broker", ""},
      {"stranger", "certificate verify failed"},
      {"misnamed", "cannot connect"},
      {"weak", "cannot connect", ca.Path("weak-openssl.cnf")},
  };
  Sim sim(e2e::FixedUnit({"--mac", "0A00000000DD"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.certificate);
    Broker broker({.certificate = ca.Path(c.certificate + ".pem"),
                   .privateKey = ca.Path(c.certificate + ".key"),
                   .opensslConf = c.opensslConf});
    Subscriber sub(broker, {"brisko/#"});
    Service service({"-a", sim.address(), "--interval", "1h", "--mqtt", broker.Url()}, dir_);
    if (c.refusal.empty()) {
      EXPECT_TRUE(sub.Await("brisko/0a00000000dd/state"));
      EXPECT_TRUE(service.AwaitLine("MQTT: connected to " + broker.Url()));
    } else {
      EXPECT_TRUE(service.AwaitLine(c.refusal));
      EXPECT_EQ(sub.Last("brisko/0a00000000dd/state"), std::nullopt);
    }
    expectNoRaces(stopped(service));
  }
  unsetenv("SSL_CERT_FILE");
}

// The password from password_file (relative to the configuration file),
// never on the command line and in no line of the log; a wrong one is
// refused by the broker and said once.
TEST_F(MqttTest, ThePasswordComesFromItsFileAndIsNeverShown) {
  const std::string password = "s3cret-Pa55";
  Broker broker({.users = {{"brisko", password}}});
  Sim sim(e2e::FixedUnit({"--mac", "0A00000000EE"}));
  Subscriber sub(broker, {"brisko/#"}, {"-u", "brisko", "-P", password});
  for (const std::string& given : {std::string("wrong"), password}) {
    SCOPED_TRACE(given);
    dir_.Write("mqtt-password", given + "\n");
    dir_.Write("serve.yaml", "serve:\n  mqtt:\n    url: " + broker.Url() +
                                 "\n    username: brisko\n    password_file: mqtt-password\n");
    Service service({"-c", "serve.yaml", "-a", sim.address(), "--interval", "1h"}, dir_);
    if (given == password) {
      EXPECT_TRUE(sub.Await("brisko/0a00000000ee/state"));
    } else {
      EXPECT_TRUE(service.AwaitLine("cannot connect to " + broker.Url()));
    }
    std::string log = stopped(service);
    EXPECT_EQ(log.find(given), std::string::npos) << log;
    EXPECT_EQ(e2e::Count(log, "cannot connect"), given == password ? 0u : 1u) << log;
  }
}

}  // namespace
}  // namespace serve_test
