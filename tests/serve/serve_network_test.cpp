// brisko serve on the test network (root only), in its client with the
// units it discovers: a real Prometheus scrapes them through /sd and
// /probe and through /metrics, a real browser renders the status page, a
// unit that hangs delays no other, and a probe of an unknown target sends
// it nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/sim_network.hpp"
#include "tests/serve/service.hpp"
#include "tests/support/joined.hpp"
#include "tests/support/process.hpp"

namespace serve_test {
namespace {

using Words = std::vector<std::string>;

// A unit of name "Unit K" whose inside temperature is 20.5 + K.
Words unit(int k) {
  return {"--mode-placeholders=off", "--name", "Unit " + std::to_string(k), "--fault",
          "/aircon/get_sensor_info=body=ret=OK,htemp=" + std::to_string(20 + k) +
              ".5,hhum=40,otemp=" + std::to_string(k) + ".0,err=0,cmpfreq=30"};
}

class ServeNetworkTest : public e2e::SimNetworkTest {
 protected:
  void SetUp() override {
    if (!CanBuildNetworks()) GTEST_SKIP() << "the test network needs root";
  }

  std::unique_ptr<Service> Serve(const Words& args) {
    return std::make_unique<Service>(args, dir(), InClientArgv());
  }

  std::string InClient(const Words& words) {
    support::ProcessOptions run;
    run.argv = InClientArgv();
    run.argv.insert(run.argv.end(), words.begin(), words.end());
    return support::Run(run).out;
  }
};

// The value of each series of a Prometheus query, by the label `by`.
std::map<std::string, std::string> query(const std::string& answer, const std::string& by) {
  std::map<std::string, std::string> values;
  auto parsed = nlohmann::json::parse(answer, nullptr, false);
  if (parsed.is_discarded() || parsed.value("status", "") != "success") return values;
  for (const auto& series : parsed["data"]["result"]) {
    values[series["metric"].value(by, "")] = series["value"][1].get<std::string>();
  }
  return values;
}

TEST_F(ServeNetworkTest, PrometheusScrapesEveryUnitThroughTheDiscoveryAndTheProbe) {
  ASSERT_NO_FATAL_FAILURE(StartUnits("sp", "10.241.0", {unit(1), unit(2), unit(3)}));
  auto service = Serve({"--interval", "500ms", "--rediscover", "2s"});
  std::string port = std::to_string(service->port());
  std::string config = dir().Write("prometheus.yml", R"(global:
  scrape_interval: 1s
  scrape_timeout: 900ms
scrape_configs:
  - job_name: daikin
    metrics_path: /probe
    http_sd_configs:
      - url: http://127.0.0.1:)" + port + R"(/sd
        refresh_interval: 1s
    relabel_configs:
      - source_labels: [__address__]
        target_label: __param_target
      - source_labels: [__param_target]
        target_label: instance
      - target_label: __address__
        replacement: 127.0.0.1:)" + port + R"(
  - job_name: brisko
    static_configs:
      - targets: ['127.0.0.1:)" + port + R"(']
)");
  support::ProcessOptions prometheus;
  prometheus.argv = InClientArgv();
  prometheus.argv.insert(prometheus.argv.end(),
                         {"prometheus", "--config.file=" + config,
                          "--storage.tsdb.path=" + (dir().path() / "tsdb").string(),
                          "--web.listen-address=127.0.0.1:9090"});
  support::Background server(prometheus);

  auto ask = [&](const std::string& promql) {
    return InClient({"curl", "-s", "--max-time", "5", "-G", "http://127.0.0.1:9090/api/v1/query",
                     "--data-urlencode", "query=" + promql});
  };
  const std::map<std::string, std::string> temperatures = {
      {Unit(1), "21.5"}, {Unit(2), "22.5"}, {Unit(3), "23.5"}};
  const std::map<std::string, std::string> allUp = {{Unit(1), "1"}, {Unit(2), "1"}, {Unit(3), "1"}};
  for (const std::string job : {"daikin", "brisko"}) {
    SCOPED_TRACE(job);
    std::string selector = "{job=\"" + job + "\"}";
    EXPECT_TRUE(Eventually(
        [&] {
          return query(ask("daikin_inside_temperature_celsius" + selector), "address") ==
                 temperatures;
        },
        std::chrono::seconds(30)))
        << ask("daikin_inside_temperature_celsius" + selector);
  }
  EXPECT_TRUE(Eventually([&] { return query(ask("up{job=\"daikin\"}"), "instance") == allUp; },
                         std::chrono::seconds(10)))
      << ask("up");
  EXPECT_EQ(query(ask("up{job=\"brisko\"}"), "job"),
            (std::map<std::string, std::string>{{"brisko", "1"}}));
}

// A browser renders the status page: a row per unit with its name and
// temperatures, and a chart for each.
TEST_F(ServeNetworkTest, ABrowserShowsEveryUnitOnTheStatusPage) {
  ASSERT_NO_FATAL_FAILURE(StartUnits("sb", "10.242.0", {unit(1), unit(2), unit(3)}));
  auto service = Serve({"--interval", "200ms"});
  ASSERT_TRUE(Eventually([&] {
    return service->Body("/metrics").find("brisko_unit_reads_total{address=\"" + Unit(3)) !=
               std::string::npos &&
           service->Body("/metrics").find("brisko_units 3\n") != std::string::npos;
  }));
  Words browser = {"chromium",
                   "--headless",
                   "--disable-gpu",
                   "--disable-quic",
                   "--no-first-run",
                   "--disable-background-networking",
                   "--disable-component-update",
                   "--disable-sync",
                   "--user-data-dir=" + (dir().path() / "chromium").string()};
  // Chromium will not start as root with its sandbox.
  if (geteuid() == 0) browser.push_back("--no-sandbox");
  browser.insert(browser.end(),
                 {"--dump-dom", "http://127.0.0.1:" + std::to_string(service->port()) + "/"});
  support::ProcessOptions run;
  run.argv = InClientArgv();
  run.argv.insert(run.argv.end(), browser.begin(), browser.end());
  run.timeout = std::chrono::seconds(60);
  support::ProcessResult dom = support::Run(run);
  ASSERT_EQ(dom.exit_code, 0) << dom.err;
  std::smatch rows;
  std::vector<std::string> seen;
  std::regex row(R"(<tr[^>]*>(<td>[^<]*</td>)*?<td>(Unit \d)</td><td>([0-9.]+)</td>(.*?)</tr>)");
  for (auto it = std::sregex_iterator(dom.out.begin(), dom.out.end(), row);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    seen.push_back(m[2].str() + " at " + m[3].str());
    std::string k = m[2].str().substr(5);
    std::string rest = m[4].str();
    EXPECT_NE(rest.find("<td>2" + k + ".5</td>"), std::string::npos) << rest;
    EXPECT_NE(rest.find("<td>" + k + ".0</td>"), std::string::npos) << rest;
    EXPECT_NE(rest.find("<svg"), std::string::npos) << rest;
  }
  EXPECT_EQ(seen, (Words{"Unit 1 at " + Unit(1), "Unit 2 at " + Unit(2), "Unit 3 at " + Unit(3)}))
      << dom.out;
}

// A unit that never answers holds up its own reads alone: the others are
// read round after round while its first request still hangs.
TEST_F(ServeNetworkTest, AUnitThatHangsDelaysNoOther) {
  Words hanging = unit(1);
  hanging.insert(hanging.end(), {"--fault", "*=hang"});
  ASSERT_NO_FATAL_FAILURE(StartUnits("sh", "10.243.0", {hanging, unit(2), unit(3)}));
  auto service = Serve({"--interval", "50ms"});
  for (int round = 0; round < 5; ++round) {
    for (std::size_t k : {1u, 2u}) {
      ASSERT_TRUE(sims_[k]->AwaitRequest("GET /common/basic_info")) << "round " << round;
    }
  }
  int requests = 0;
  for (const std::string& line : sims_[0]->Requests()) requests += line.starts_with("GET ");
  EXPECT_EQ(requests, 1);
}

// A unit that discovery misses three rounds in a row leaves the service.
TEST_F(ServeNetworkTest, AUnitGoneFromThreeDiscoveriesLeaves) {
  ASSERT_NO_FATAL_FAILURE(StartUnits("sg", "10.246.0", {unit(1), unit(2)}));
  auto service = Serve({"--interval", "100ms", "--rediscover", "100ms"});
  auto rounds = [&] {
    std::string metrics = service->Body("/metrics");
    std::smatch m;
    std::regex round(R"(brisko_discovery_rounds_total (\d+)\n)");
    return std::regex_search(metrics, m, round) ? std::stoi(m[1].str()) : -1;
  };
  ASSERT_TRUE(Eventually(
      [&] { return service->Body("/metrics").find("brisko_units 2\n") != std::string::npos; }));
  sims_[1].reset();
  int gone = rounds();
  ASSERT_TRUE(service->AwaitLine(Unit(2) + ": left, not found by 3 discoveries in a row",
                                 std::chrono::seconds(30)));
  EXPECT_GE(rounds() - gone, 3);
  // It goes once the request under way to it has ended.
  EXPECT_TRUE(Eventually(
      [&] { return service->Body("/metrics").find("brisko_units 1\n") != std::string::npos; }));
  EXPECT_EQ(service->Body("/sd").find(Unit(2)), std::string::npos);
  EXPECT_EQ(service->Get("/probe?target=" + Unit(2))->status, 404);
}

// A probe of an address the service does not know sends that address not
// one packet.
TEST_F(ServeNetworkTest, AProbeOfAnUnknownTargetSendsItNothing) {
  ASSERT_NO_FATAL_FAILURE(StartUnits("su", "10.244.0", {unit(1), unit(2)}));
  sims_[1].reset();
  auto service = Serve({"--rediscover", "1h"});
  ASSERT_TRUE(Eventually([&] {
    return service->Body("/metrics").find("brisko_discovery_rounds_total 1\n") != std::string::npos;
  }));
  // What reaches a member's IPv4 stack, as its namespace counts it.
  auto ipReceived = [&](int member) {
    support::ProcessOptions run;
    std::vector<std::string> argv = InClientArgv();
    argv[argv.size() - 1] = "unit" + std::to_string(member);
    run.argv = argv;
    run.argv.insert(run.argv.end(), {"cat", "/proc/net/snmp"});
    std::string snmp = support::Run(run).out;
    // "Ip: Forwarding DefaultTTL InReceives ..." then the numbers.
    std::smatch m;
    std::regex numbers(R"(Ip: \d+ \d+ (\d+))");
    if (!std::regex_search(snmp, m, numbers)) return -1L;
    return std::stol(m[1].str());
  };
  long before = ipReceived(2);
  ASSERT_GE(before, 0);
  for (const std::string& target : {Unit(2), Unit(2) + ":80", Unit(2) + ":443"}) {
    auto response = service->Get("/probe?target=" + target);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 404) << target;
    EXPECT_EQ(response->body, "unknown target \"" + target + "\": not a unit this service knows\n");
  }
  EXPECT_EQ(ipReceived(2), before);
  EXPECT_EQ(service->Get("/probe?target=" + Unit(1))->status, 200);
}

// A secure unit that discovery finds gets no key from the service until a
// person's run has met it; then a hang-up lets it in. The state folder is
// reached through a link above it, as systemd's StateDirectory= makes it.
TEST_F(ServeNetworkTest, ASecureUnitIsReadOnlyOnceTrusted) {
  const std::string key = "0123456789012";
  ASSERT_NO_FATAL_FAILURE(StartUnits("st", "10.245.0",
                                     {unit(1),
                                      {"--protocol", "secure", "--key", key, "--listen",
                                       "0.0.0.0:443", "--mac", "0A1B2C3D4E5F"}}));
  std::filesystem::create_directory(dir().path() / "private");
  std::filesystem::create_directory_symlink(dir().path() / "private", dir().path() / "state");
  const std::string state = "XDG_STATE_HOME=" + (dir().path() / "state").string();
  Words launcher = InClientArgv();
  launcher.insert(launcher.end(), {"/usr/bin/env", state});
  Service service({"-k", key, "--interval", "100ms"}, dir(), launcher);
  const std::string untrusted =
      "brisko_untrusted_units{address=\"" + Unit(2) + "\",mac=\"0A1B2C3D4E5F\"} 1\n";
  ASSERT_TRUE(Eventually([&] {
    std::string metrics = service.Body("/metrics");
    return metrics.find(untrusted) != std::string::npos &&
           metrics.find("brisko_unit_reads_total{address=\"" + Unit(1)) != std::string::npos;
  }));
  EXPECT_NE(service.Body("/probe?target=" + Unit(2)).find("} 0\n"), std::string::npos);
  EXPECT_NE(service.Body("/").find("not trusted"), std::string::npos);
  EXPECT_EQ(service.Body("/metrics").find("brisko_unit_reads_total{address=\"" + Unit(2)),
            std::string::npos);

  support::ProcessOptions status;
  status.argv = launcher;
  status.argv.insert(status.argv.end(),
                     {support::BriskoPath(), "-q", "status", "-a", Unit(2), "-k", key});
  status.cwd = dir().path().string();
  support::ProcessResult pinned = support::Run(status);
  ASSERT_EQ(pinned.exit_code, 0) << pinned.err;
  ASSERT_TRUE(std::filesystem::exists(dir().path() / "private" / "brisko" / "known-units"));

  service.Signal(SIGHUP);
  ASSERT_TRUE(Eventually([&] {
    std::string metrics = service.Body("/metrics");
    return metrics.find(untrusted) == std::string::npos &&
           service.Body("/probe?target=" + Unit(2)).find("daikin_info{") != std::string::npos;
  }));
  // No answer holds the key or the unit's terminal UUID, the last field of
  // its line of known-units.
  std::ifstream known(dir().path() / "private" / "brisko" / "known-units");
  std::string line;
  std::string uuid;
  while (std::getline(known, line)) {
    if (!line.starts_with("#")) uuid = line.substr(line.rfind(' ') + 1);
  }
  ASSERT_EQ(uuid.size(), 32u) << line;
  for (const std::string& target : Words{"/metrics", "/sd", "/", "/probe?target=" + Unit(2)}) {
    std::string body = service.Body(target);
    EXPECT_EQ(body.find(key), std::string::npos) << target;
    EXPECT_EQ(body.find(uuid), std::string::npos) << target;
  }
  // The key went to the unit once, from the person's run: the service
  // speaks with the terminal that run registered.
  std::string log = support::Joined(sims_[1]->Log());
  EXPECT_EQ(e2e::Count(log, "register_terminal"), 1u) << log;
}

}  // namespace
}  // namespace serve_test
