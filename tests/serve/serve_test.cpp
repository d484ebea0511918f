// brisko serve against simulated units on loopback: what each endpoint
// answers, from what was read; a unit that goes away and comes back;
// requests that try to hold the service; the signals of a service.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/units.hpp"
#include "tests/serve/service.hpp"
#include "tests/support/output_checks.hpp"

namespace serve_test {
namespace {

using e2e::Sim;
using e2e::TempDir;
using std::chrono::milliseconds;
using Words = std::vector<std::string>;

std::string probeOf(const std::string& address) { return "/probe?target=" + address; }

bool up(const Service& service, const std::string& address, int value) {
  std::string body = service.Body(probeOf(address));
  return body.find("daikin_up{address=\"" + address + "\"") != std::string::npos &&
         body.find("} " + std::to_string(value) + "\n") != std::string::npos;
}

// /probe is exactly what -o prometheus status prints of the unit; /metrics
// holds that and the service's own; /sd lists the unit for a probe job.
TEST(Serve, EachEndpointAnswersFromTheLastRead) {
  TempDir dir;
  Sim sim(e2e::FixedUnit());
  Service service({"-a", sim.address(), "--interval", "50ms"}, dir);
  ASSERT_TRUE(Eventually([&] { return up(service, sim.address(), 1); }));

  support::ProcessResult status =
      e2e::Brisko({"-q", "-o", "prometheus", "status", "-a", sim.address()}, dir);
  ASSERT_EQ(status.exit_code, 0) << status.err;
  auto probe = service.Get(probeOf(sim.address()));
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->status, 200);
  EXPECT_EQ(probe->headers["content-type"], "text/plain; version=0.0.4; charset=utf-8");
  EXPECT_EQ(probe->body, status.out);

  std::string metrics = service.Body("/metrics");
  EXPECT_EQ(support::PromtoolProblems(metrics), "");
  EXPECT_TRUE(metrics.starts_with(status.out)) << metrics;
  auto samples = support::Samples(metrics);
  EXPECT_EQ(samples["brisko_build_info{version=\"0.3.0\"}"], 1);
  EXPECT_EQ(samples["brisko_units"], 1);
  EXPECT_EQ(samples["brisko_discovery_rounds_total"], 0);
  EXPECT_GE(samples["brisko_unit_reads_total{address=\"" + sim.address() + "\",result=\"ok\"}"], 1);
  EXPECT_EQ(samples["brisko_unit_reads_total{address=\"" + sim.address() + "\",result=\"error\"}"],
            0);
  EXPECT_GE(samples["brisko_unit_read_duration_seconds_count"], 1);
  EXPECT_GT(samples["brisko_unit_last_read_timestamp_seconds{address=\"" + sim.address() + "\"}"],
            1.7e9);

  auto targets = nlohmann::json::parse(service.Body("/sd"));
  std::string mac = status.out.substr(status.out.find("mac=\"") + 5, 12);
  nlohmann::json want = {{{"targets", {sim.address()}},
                          {"labels",
                           {{"__meta_daikin_address", sim.address()},
                            {"__meta_daikin_name", "Living room"},
                            {"__meta_daikin_mac", mac},
                            {"__meta_daikin_kind", "classic"}}}}};
  EXPECT_EQ(targets, want);

  auto health = service.Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(health->body, "ok\n");

  std::string page = service.Body("/");
  EXPECT_NE(page.find("<td>Living room</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>23.5</td>"), std::string::npos);
  EXPECT_NE(page.find("<svg"), std::string::npos);
}

// Only the paths above, and only a unit the service knows as a target: a
// probe must not reach into the LAN for anyone who asks.
TEST(Serve, AnswersNothingElse) {
  TempDir dir;
  Sim sim(e2e::FixedUnit());
  Service service({"-a", sim.address()}, dir);
  struct Case {
    std::string target;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"/probe?target=127.0.0.1:1", 404,
       "unknown target \"127.0.0.1:1\": not a unit this service knows\n"},
      {"/probe?target=10.0.0.1", 404,
       "unknown target \"10.0.0.1\": not a unit this service knows\n"},
      {"/probe?target=" + std::string(300, 'a'), 404,
       "unknown target that target: not a unit this service knows\n"},
      {"/probe", 400, "probe needs ?target=ADDRESS, the address of a known unit\n"},
      {"/probe?target=%zz", 400, "probe needs ?target=ADDRESS, the address of a known unit\n"},
      {"/set?target=" + sim.address(), 404,
       "not found: brisko serves /metrics, /probe, /sd, / and /healthz\n"},
      {"/metrics/../probe", 404,
       "not found: brisko serves /metrics, /probe, /sd, / and /healthz\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    auto response = service.Get(c.target);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, c.status);
    EXPECT_EQ(response->body, c.body);
  }
  support::HttpClient client(service.port());
  ASSERT_TRUE(client.Send("POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nhi"));
  auto post = client.Read();
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 405);
  // HEAD: the head a GET would get, and no body.
  support::HttpClient head(service.port());
  ASSERT_TRUE(head.Send("HEAD /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  std::string answer = head.ReadRaw(4096, milliseconds(2000));
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
  EXPECT_NE(answer.find("Content-Length: 3\r\n"), std::string::npos) << answer;
  EXPECT_TRUE(answer.ends_with("\r\n\r\n")) << answer;
  // Only the unit's own requests reached it: none for the probes.
  std::vector<std::string> requests = sim.Requests();
  for (const std::string& line : requests) EXPECT_EQ(line.find("probe"), std::string::npos);
}

// Down after the round that fails, up again after the round that reads it.
TEST(Serve, AUnitThatStopsAnsweringIsDownUntilItAnswersAgain) {
  TempDir dir;
  auto sim = std::make_unique<Sim>(e2e::FixedUnit());
  std::string address = sim->address();
  Service service({"-a", address, "--interval", "20ms"}, dir);
  ASSERT_TRUE(Eventually([&] { return up(service, address, 1); }));
  sim.reset();
  ASSERT_TRUE(Eventually([&] { return up(service, address, 0); }));
  EXPECT_TRUE(service.AwaitLine("ERRO"));
  // Down, the unit shows no readings from before.
  EXPECT_EQ(service.Body(probeOf(address)).find("daikin_inside_temperature_celsius{"),
            std::string::npos);
  Sim again(e2e::FixedUnit(), {}, address);
  ASSERT_TRUE(Eventually([&] { return up(service, address, 1); }));
  EXPECT_TRUE(service.AwaitLine(address + ": read again"));
}

// An endless head is refused, a slow one cut off, and ten thousand idle
// connections take no more than the service's bound of descriptors; all
// the while /healthz answers.
TEST(Serve, NoClientHoldsTheService) {
  TempDir dir;
  Sim sim(e2e::FixedUnit());
  Service service({"-a", sim.address()}, dir);
  auto healthy = [&] {
    auto response = service.Get("/healthz");
    return response && response->status == 200;
  };

  support::HttpClient endless(service.port());
  ASSERT_TRUE(endless.Send("GET /metrics HTTP/1.1\r\nX: "));
  for (int k = 0; k < 12 && endless.Send(std::string(1024, 'a')); ++k) {
  }
  std::string refusal = endless.ReadRaw(64, milliseconds(5000));
  EXPECT_TRUE(refusal.starts_with("HTTP/1.1 431 ")) << refusal;
  EXPECT_TRUE(healthy());

  rlimit files{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
  files.rlim_cur = std::min<rlim_t>(files.rlim_max, 20000);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
  if (files.rlim_cur < 10500) GTEST_SKIP() << "too few descriptors for ten thousand connections";
  std::vector<int> idle;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(service.port());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int k = 0; k < 10000; ++k) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    idle.push_back(fd);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0) << k;
  }
  EXPECT_TRUE(Eventually(healthy));
  auto descriptors = [&] {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(service.pid()) + "/fd")) {
      ++count;
    }
    return count;
  };
  EXPECT_LE(descriptors(), 64u + 32u);
  for (int fd : idle) close(fd);
  EXPECT_TRUE(healthy());
}

// A head that trickles in is cut off at the request's time limit, and
// holds up nobody meanwhile.
TEST(Serve, ASlowClientIsCutOff) {
  TempDir dir;
  Sim sim(e2e::FixedUnit());
  Service service({"-a", sim.address()}, dir);
  support::HttpClient slow(service.port());
  ASSERT_TRUE(slow.Send("GET /metrics HTTP/1.1\r\n"));
  for (int k = 0; k < 5; ++k) {
    ASSERT_TRUE(slow.Send("X" + std::to_string(k) + ": y\r\n"));
    auto health = service.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
  }
  EXPECT_TRUE(slow.ClosedWithin(milliseconds(12000)));
  EXPECT_EQ(slow.ReadRaw(1, milliseconds(100)), "");
}

// SIGHUP reads the file anew: a good one takes effect, a bad one is said
// and changes nothing.
TEST(Serve, AHangUpReadsTheFileAgain) {
  TempDir dir;
  Sim first(e2e::FixedUnit());
  Sim second(e2e::FixedUnit());
  dir.Write("serve.yaml", "address: " + first.address() + "\n");
  Service service({"-c", "serve.yaml", "--interval", "20ms"}, dir);
  ASSERT_TRUE(Eventually([&] { return up(service, first.address(), 1); }));

  dir.Write("serve.yaml", "address: " + second.address() + "\n");
  service.Signal(SIGHUP);
  ASSERT_TRUE(Eventually([&] { return up(service, second.address(), 1); }));
  EXPECT_EQ(service.Get(probeOf(first.address()))->status, 404);

  dir.Write("serve.yaml", "address: " + first.address() + "\nserve: {interval: often}\n");
  service.Signal(SIGHUP);
  EXPECT_TRUE(service.AwaitLine(
      "Could not reload config: Unmarshal error: line 2, column 19: serve: interval \"often\": "
      "not a duration such as 30s, 5m or 1h30m; keeping the settings in force"));
  EXPECT_TRUE(up(service, second.address(), 1));
  EXPECT_EQ(service.Get(probeOf(first.address()))->status, 404);
}

// Under systemd the file is a credential: without --config, serve reads
// config.yaml of $CREDENTIALS_DIRECTORY, not the working directory's.
TEST(Serve, ReadsItsFileFromTheCredentialsFolder) {
  TempDir dir;
  Sim sim(e2e::FixedUnit());
  std::filesystem::create_directory(dir.path() / "credentials");
  dir.Write("credentials/config.yaml", "address: " + sim.address() + "\n");
  dir.Write("config.yaml", "address: 127.0.0.1:1\n");
  Service service(
      {"--interval", "20ms"}, dir,
      {"/usr/bin/env", "CREDENTIALS_DIRECTORY=" + (dir.path() / "credentials").string()});
  EXPECT_TRUE(service.AwaitLine("Read yaml config \"" +
                                (dir.path() / "credentials" / "config.yaml").string() + "\""));
  EXPECT_TRUE(Eventually([&] { return up(service, sim.address(), 1); }));
  EXPECT_EQ(service.Get(probeOf("127.0.0.1:1"))->status, 404);
}

// SIGTERM ends the service at once, with a request to a unit under way.
TEST(Serve, ATermDuringARoundEndsItCleanly) {
  TempDir dir;
  Sim sim(e2e::FixedUnit({"--fault", "/aircon/get_sensor_info=delay=5000"}));
  Service service({"-a", sim.address()}, dir);
  ASSERT_TRUE(sim.AwaitRequest("/aircon/get_sensor_info"));
  support::ProcessResult result = service.Stop(milliseconds(3000));
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.out.find("Terminated via Signal. Shutting down..."), std::string::npos)
      << result.out;
}

}  // namespace
}  // namespace serve_test
