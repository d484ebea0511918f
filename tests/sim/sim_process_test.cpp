// The built simulator as a process, spoken to over loopback only.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/http_client.hpp"
#include "tests/support/process.hpp"

namespace {

using Client = support::HttpClient;
using std::chrono::milliseconds;
using support::HttpResponse;
using Clock = std::chrono::steady_clock;

// The port of a line "PREFIX127.0.0.1:PORT", or 0.
uint16_t portOf(const std::string& line, const std::string& prefix) {
  if (!line.starts_with(prefix + "127.0.0.1:")) {
    ADD_FAILURE() << "unexpected line: " << line;
    return 0;
  }
  return static_cast<uint16_t>(std::stoi(line.substr(prefix.size() + 10)));
}

// brisko-sim on 127.0.0.1, a free port, with these further arguments.
struct Sim {
  explicit Sim(std::vector<std::string> args, bool udp = false) : process(optionsFor(args)) {
    port = portOf(process.ReadLine(), "listening on ");
    if (udp) udp_port = portOf(process.ReadLine(), "udp listening on ");
  }

  static support::ProcessOptions optionsFor(const std::vector<std::string>& args) {
    support::ProcessOptions options;
    options.argv = {support::SimPath(), "--listen", "127.0.0.1:0", "--verbose"};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    return options;
  }

  support::Background process;
  uint16_t port = 0;
  uint16_t udp_port = 0;
};

// The pairs of a one-line reply; fails the test on anything else.
std::map<std::string, std::string> pairsOf(const std::string& body) {
  EXPECT_EQ(body.find_first_of("\r\n\""), std::string::npos) << body;
  std::map<std::string, std::string> pairs;
  size_t start = 0;
  while (start <= body.size()) {
    size_t comma = std::min(body.find(',', start), body.size());
    std::string field = body.substr(start, comma - start);
    size_t eq = field.find('=');
    EXPECT_NE(eq, std::string::npos) << body;
    pairs[field.substr(0, eq)] = eq == std::string::npos ? "" : field.substr(eq + 1);
    start = comma + 1;
  }
  return pairs;
}

std::string bodyOf(const std::optional<HttpResponse>& response) {
  EXPECT_TRUE(response.has_value());
  return response ? response->body : "";
}

TEST(SimProcess, ServesEveryEndpointOnAFreePort) {
  Sim sim({"--name", "Büro 2", "--firmware", "2.6.0", "--mac", "A408EACC91D4"});
  ASSERT_NE(sim.port, 0);
  Client client(sim.port);
  ASSERT_TRUE(client.connected());
  const char* paths[] = {"/common/basic_info", "/aircon/get_control_info",
                         "/aircon/get_sensor_info", "/aircon/get_day_power_ex"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    auto response = client.Get(path);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->headers["content-type"], "text/plain");
    EXPECT_TRUE(response->body.starts_with("ret=OK,")) << response->body;
    pairsOf(response->body);
  }
  auto identity = pairsOf(bodyOf(client.Get("/common/basic_info")));
  EXPECT_EQ(identity["name"], "%42%c3%bc%72%6f%20%32");
  EXPECT_EQ(identity["ver"], "2_6_0");
  EXPECT_EQ(identity["mac"], "A408EACC91D4");
  EXPECT_EQ(identity["type"], "aircon");

  auto unknown = client.Get("/aircon/get_timer");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
  EXPECT_EQ(unknown->body, "ret=NG");
}

TEST(SimProcess, SettingsWrittenShowInTheNextRead) {
  Sim sim({});
  Client client(sim.port);
  const std::string set =
      "/aircon/set_control_info?pow=0&mode=4&f_rate=B&f_dir=2&stemp=25.5&shum=0";
  EXPECT_EQ(bodyOf(client.Get(set)), "ret=OK,adv=");
  auto control = pairsOf(bodyOf(client.Get("/aircon/get_control_info")));
  EXPECT_EQ(control["pow"], "0");
  EXPECT_EQ(control["mode"], "4");
  EXPECT_EQ(control["stemp"], "25.5");
  EXPECT_EQ(control["f_rate"], "B");
  EXPECT_EQ(control["f_dir"], "2");

  std::string before = bodyOf(client.Get("/aircon/get_control_info"));
  for (const char* refused : {"/aircon/set_control_info?pow=1&mode=3&stemp=N/A&shum=0",
                              "/aircon/set_control_info?pow=1&mode=5&stemp=22.0&shum=0",
                              "/aircon/set_control_info?pow=1&mode=3&f_rate=9&stemp=22.0&shum=0",
                              "/aircon/set_control_info?pow=1&mode=3&shum=0"}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(bodyOf(client.Get(refused)), "ret=PARAM NG");
    EXPECT_EQ(bodyOf(client.Get("/aircon/get_control_info")), before);
  }
  client.Close();

  // The request log shows each request line exactly as received.
  sim.process.Signal(SIGTERM);
  support::ProcessResult result = sim.process.Wait();
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.err.find("\nGET " + set + " HTTP/1.1\n"), std::string::npos) << result.err;
}

TEST(SimProcess, StartsWithTheGivenStateAndPlaceholders) {
  struct Case {
    std::vector<std::string> args;
    std::string path, key, want;
  };
  const Case cases[] = {
      {{"--state", "pow=0"}, "/aircon/get_sensor_info", "otemp", "-"},
      {{"--state", "mode=6&f_rate=B"}, "/aircon/get_control_info", "stemp", "--"},
      {{"--state", "mode=6&f_rate=B"}, "/aircon/get_control_info", "f_rate", "B"},
      {{"--state", "mode=6", "--mode-placeholders=off"},
       "/aircon/get_control_info",
       "stemp",
       "25.0"},
      {{"--state", "mode=2", "--mode-placeholders", "off"},
       "/aircon/get_control_info",
       "stemp",
       "25.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.key);
    Sim sim(c.args);
    Client client(sim.port);
    EXPECT_EQ(pairsOf(bodyOf(client.Get(c.path)))[c.key], c.want);
  }
}

// --clock names the local time the unit starts at, which its clock and its
// energy history keep to, whatever the host's.
TEST(SimProcess, StartsAtTheClockGiven) {
  Sim sim({"--clock", "2027-01-04T12:00:00"});
  Client client(sim.port);
  EXPECT_TRUE(
      pairsOf(bodyOf(client.Get("/common/get_datetime")))["cur"].starts_with("2027/1/4 12:0:"));
  EXPECT_EQ(pairsOf(bodyOf(client.Get("/aircon/get_week_power_ex")))["s_dayw"], "1");
  std::string thisYear = pairsOf(bodyOf(client.Get("/aircon/get_year_power")))["this_year"];
  EXPECT_EQ(thisYear.find('/'), std::string::npos) << thisYear;  // January alone
}

TEST(SimProcess, SeedGivesTheDefaultMac) {
  auto macOf = [](const std::string& seed) {
    Sim sim({"--seed", seed});
    Client client(sim.port);
    return pairsOf(bodyOf(client.Get("/common/basic_info")))["mac"];
  };
  std::string mac = macOf("11");
  EXPECT_EQ(mac.size(), 12u);
  EXPECT_EQ(macOf("11"), mac);
  EXPECT_NE(macOf("12"), mac);
}

TEST(SimProcess, FaultsShapeTheAnswer) {
  struct Case {
    std::string fault, target;
    int status;
    std::string body_start;
  };
  const Case cases[] = {
      {"/common/basic_info=ret=LPW NG", "/common/basic_info", 200, "ret=LPW NG,type=aircon,"},
      {"/aircon/get_sensor_info=no-ret", "/aircon/get_sensor_info", 200, "htemp="},
      {"*=body=Page Not Found", "/aircon/get_control_info", 200, "Page Not Found"},
      {"*=body=", "/nowhere", 404, ""},
      {"/aircon/get_day_power_ex=status=500", "/aircon/get_day_power_ex", 500,
       "ret=OK,curr_day_heat="},
      {"/aircon/get_day_power_ex=status=599", "/aircon/get_day_power_ex", 599, "ret=OK,"},
      // A fault on another path changes nothing here.
      {"/aircon/get_sensor_info=hang", "/common/basic_info", 200, "ret=OK,type=aircon,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    Sim sim({"--fault", c.fault});
    Client client(sim.port);
    auto response = client.Get(c.target);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, c.status);
    EXPECT_TRUE(response->body.starts_with(c.body_start)) << response->body;
    if (c.fault.starts_with("*=body=")) {
      EXPECT_EQ(response->body, c.body_start);
    }
  }
}

TEST(SimProcess, FaultStillCarriesOutTheRequest) {
  Sim sim({"--fault", "/aircon/set_control_info=ret=PARAM NG"});
  Client client(sim.port);
  EXPECT_EQ(bodyOf(client.Get("/aircon/set_control_info?pow=0&mode=3&stemp=23.0&shum=0")),
            "ret=PARAM NG,adv=");
  EXPECT_EQ(pairsOf(bodyOf(client.Get("/aircon/get_control_info")))["pow"], "0");
}

TEST(SimProcess, DelayWaitsBeforeAnswering) {
  Sim sim({"--fault", "/aircon/get_sensor_info=delay=300"});
  Client client(sim.port);
  auto start = Clock::now();
  EXPECT_TRUE(bodyOf(client.Get("/aircon/get_sensor_info")).starts_with("ret=OK,"));
  EXPECT_GE(Clock::now() - start, milliseconds(300));
}

TEST(SimProcess, HangAndCloseGiveNoAnswerAndFreeTheUnit) {
  struct Case {
    std::string fault;
    bool closes;  // false: holds the connection until the client leaves
    milliseconds wait;
  };
  const Case cases[] = {
      {"/aircon/get_sensor_info=hang", false, milliseconds(500)},
      {"/aircon/get_sensor_info=close", true, milliseconds(5000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    Sim sim({"--fault", c.fault});
    {
      Client client(sim.port);
      ASSERT_TRUE(client.Send("GET /aircon/get_sensor_info HTTP/1.1\r\nHost: x\r\n\r\n"));
      EXPECT_EQ(client.ClosedWithin(c.wait), c.closes);
      EXPECT_EQ(client.ReadRaw(1, milliseconds(0)), "");
    }
    Client next(sim.port);
    EXPECT_TRUE(bodyOf(next.Get("/common/basic_info")).starts_with("ret=OK,"));
  }
}

TEST(SimProcess, HugeStreamsABodyWithoutEnd) {
  Sim sim({"--fault", "/common/basic_info=huge"});
  {
    Client client(sim.port);
    ASSERT_TRUE(client.Send("GET /common/basic_info HTTP/1.1\r\nHost: x\r\n\r\n"));
    const size_t four_mib = 4 << 20;
    std::string received = client.ReadRaw(four_mib, milliseconds(10000));
    ASSERT_EQ(received.size(), four_mib);
    size_t head_end = received.find("\r\n\r\n");
    ASSERT_NE(head_end, std::string::npos);
    std::string head = received.substr(0, head_end);
    EXPECT_TRUE(head.starts_with("HTTP/1.1 200 OK\r\n")) << head;
    EXPECT_EQ(head.find("Content-Length"), std::string::npos) << head;
    EXPECT_EQ(received.substr(head_end + 4, 7), "ret=OK,");
  }
  // The client gave up; the unit serves the next one.
  Client next(sim.port);
  EXPECT_TRUE(bodyOf(next.Get("/aircon/get_sensor_info")).starts_with("ret=OK,"));
}

TEST(SimProcess, IdleCloseEndsAKeptAliveConnection) {
  struct Case {
    std::vector<std::string> args;
    bool closes;
  };
  const Case cases[] = {
      {{"--fault", "/common/basic_info=idle-close=200"}, true},
      {{"--fault", "*=idle-close=200"}, true},
      {{}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no fault" : c.args[1]);
    Sim sim(c.args);
    Client client(sim.port);
    EXPECT_TRUE(bodyOf(client.Get("/common/basic_info")).starts_with("ret=OK,"));
    EXPECT_EQ(client.ClosedWithin(milliseconds(1000)), c.closes);
    if (!c.closes) {
      EXPECT_TRUE(bodyOf(client.Get("/common/basic_info")).starts_with("ret=OK,"));
    }
  }
}

// As clients do that open a connection per request and leave the last one
// open: each new one is served at once. One that was idle when another took
// over may still send one request, answered as its last.
TEST(SimProcess, AWaitingConnectionTakesOverFromAnIdleOne) {
  Sim sim({});
  Client first(sim.port);
  EXPECT_TRUE(bodyOf(first.Get("/common/basic_info")).starts_with("ret=OK,"));
  Client second(sim.port);
  EXPECT_TRUE(bodyOf(second.Get("/aircon/get_control_info")).starts_with("ret=OK,"));
  Client third(sim.port);
  EXPECT_TRUE(bodyOf(third.Get("/aircon/get_sensor_info")).starts_with("ret=OK,"));
  // While no other connection comes, the one that took over is kept alive.
  auto kept = third.Get("/common/basic_info");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->headers.count("connection"), 0u);

  auto last = first.Get("/aircon/get_sensor_info");
  ASSERT_TRUE(last);
  EXPECT_TRUE(last->body.starts_with("ret=OK,htemp=")) << last->body;
  EXPECT_EQ(last->headers["connection"], "close");
  EXPECT_TRUE(first.ClosedWithin(milliseconds(5000)));
}

TEST(SimProcess, ServesOneRequestAtATime) {
  Sim sim({"--fault", "/aircon/get_sensor_info=delay=300"});
  Client first(sim.port);
  ASSERT_TRUE(first.Send("GET /aircon/get_sensor_info HTTP/1.1\r\nHost: x\r\n\r\n"));
  Client second(sim.port);
  ASSERT_TRUE(second.Send("GET /common/basic_info HTTP/1.1\r\nHost: x\r\n\r\n"));
  // The request in progress is answered whole before the waiting one is read.
  EXPECT_TRUE(bodyOf(second.Read()).starts_with("ret=OK,type="));
  EXPECT_TRUE(bodyOf(first.Read()).starts_with("ret=OK,htemp="));
  first.Close();
  second.Close();

  sim.process.Signal(SIGTERM);
  support::ProcessResult result = sim.process.Wait();
  size_t sensor = result.err.find("GET /aircon/get_sensor_info ");
  size_t basic = result.err.find("GET /common/basic_info ");
  EXPECT_LT(sensor, basic) << result.err;
  EXPECT_NE(basic, std::string::npos) << result.err;
}

// A request waits for the unit only once it has arrived whole: a client that
// sends a byte and waits holds up nobody, and is dropped after the short
// arrival limit, not the idle one.
TEST(SimProcess, ARequestThatTricklesInHoldsUpNoOther) {
  Sim sim({});
  Client slow(sim.port);
  ASSERT_TRUE(slow.Send("G"));
  Client quick(sim.port);
  EXPECT_TRUE(bodyOf(quick.Get("/common/basic_info")).starts_with("ret=OK,"));
  EXPECT_TRUE(bodyOf(quick.Get("/aircon/get_sensor_info")).starts_with("ret=OK,"));
  // Still open: the quick one was served before the slow one's time ran out.
  EXPECT_FALSE(slow.ClosedWithin(milliseconds(0)));
  EXPECT_TRUE(slow.ClosedWithin(milliseconds(10000)));
  EXPECT_EQ(slow.ReadRaw(1, milliseconds(0)), "");
}

TEST(SimProcess, JsonUnitAnswersInJson) {
  Sim sim({"--protocol", "dsiot"});
  Client client(sim.port);
  const std::string body = R"({"requests":[{"op":2,"to":"/dsiot/edge.adp_i"}]})";
  ASSERT_TRUE(
      client.Send("POST /dsiot/multireq HTTP/1.1\r\nHost: x\r\nContent-Type: "
                  "application/json\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n" + body));
  auto response = client.Read();
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->headers["content-type"], "application/json");
  EXPECT_NE(response->body.find(R"({"pn":"ver","pt":3,"pv":"2_8_0"})"), std::string::npos)
      << response->body;
  auto classic = client.Get("/common/basic_info");
  ASSERT_TRUE(classic);
  EXPECT_EQ(classic->status, 404);
  EXPECT_EQ(classic->body, "");
}

TEST(SimProcess, ConnectionEndsWhenTheClientAsks) {
  const char* requests[] = {
      "GET /common/basic_info HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
      "GET /common/basic_info HTTP/1.0\r\n\r\n",
  };
  Sim sim({});
  for (const char* request : requests) {
    SCOPED_TRACE(request);
    Client client(sim.port);
    ASSERT_TRUE(client.Send(request));
    EXPECT_TRUE(bodyOf(client.Read()).starts_with("ret=OK,"));
    EXPECT_TRUE(client.ClosedWithin(milliseconds(5000)));
  }
}

TEST(SimProcess, RefusesRequestsItCannotReadAndLivesOn) {
  struct Case {
    std::string request;
    std::string status_line;
  };
  const Case cases[] = {
      {"GET /" + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n", "HTTP/1.1 431 "},
      {"GET / HTTP/1.1\r\nX: " + std::string(20000, 'b') + "\r\n\r\n", "HTTP/1.1 431 "},
      {"GET / HTTP/1.1\r\nContent-Length: 100000\r\n\r\n", "HTTP/1.1 413 "},
      {"NOT HTTP AT ALL\r\n\r\n", "HTTP/1.1 400 "},
      {"GET /\x01 HTTP/1.1\r\n\r\n", "HTTP/1.1 400 "},
      {"GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "HTTP/1.1 400 "},
  };
  Sim sim({});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status_line + c.request.substr(0, 40));
    Client client(sim.port);
    ASSERT_TRUE(client.Send(c.request));
    EXPECT_EQ(client.ReadRaw(c.status_line.size(), milliseconds(5000)), c.status_line);
    EXPECT_TRUE(client.ClosedWithin(milliseconds(5000)));
  }
  // A request cut off half-way is no answer and no harm either.
  {
    Client client(sim.port);
    ASSERT_TRUE(client.Send("GET /common/basic_info HTTP/1.1\r\nHo"));
  }
  Client client(sim.port);
  EXPECT_TRUE(bodyOf(client.Get("/common/basic_info")).starts_with("ret=OK,"));
}

// A UDP socket on loopback that sends one datagram to the simulator and
// gives what comes back.
std::string udpExchange(uint16_t port, const std::string& datagram) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  EXPECT_GE(fd, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(
      sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
      static_cast<ssize_t>(datagram.size()));
  pollfd p{fd, POLLIN, 0};
  std::string answer;
  if (poll(&p, 1, 5000) == 1) {
    char buffer[4096];
    sockaddr_in from{};
    socklen_t from_size = sizeof from;
    ssize_t n =
        recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &from_size);
    if (n > 0) answer.assign(buffer, static_cast<size_t>(n));
    EXPECT_EQ(ntohs(from.sin_port), port);
  }
  close(fd);
  return answer;
}

TEST(SimProcess, AnswersDiscoveryDatagrams) {
  Sim sim({"--udp-port", "0", "--name", "Salon"}, true);
  ASSERT_NE(sim.udp_port, 0);
  for (const std::string& datagram :
       {std::string("DAIKIN_UDP/common/basic_info"), std::string(), std::string(3000, 'x')}) {
    SCOPED_TRACE(datagram.size());
    std::string answer = udpExchange(sim.udp_port, datagram);
    EXPECT_TRUE(answer.starts_with("ret=OK,type=aircon,")) << answer;
    EXPECT_EQ(pairsOf(answer)["name"], "%53%61%6c%6f%6e");
  }
  // The HTTP side answers alongside.
  Client client(sim.port);
  EXPECT_TRUE(bodyOf(client.Get("/common/basic_info")).starts_with("ret=OK,"));
}

TEST(SimProcess, StopsCleanlyOnSignals) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    Sim sim({"--udp-port", "0", "--fault", "*=hang"}, true);
    // Even while a connection hangs.
    Client client(sim.port);
    ASSERT_TRUE(client.Send("GET / HTTP/1.1\r\n\r\n"));
    EXPECT_FALSE(client.ClosedWithin(milliseconds(100)));
    sim.process.Signal(sig);
    support::ProcessResult result = sim.process.Wait();
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_FALSE(result.timed_out);
  }
}

TEST(SimProcess, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out_start, err_start;
  };
  const Case cases[] = {
      {{"--help"}, 0, "A simulated air-conditioner unit to try brisko on", ""},
      {{"--version"}, 0, "brisko-sim version " BRISKO_VERSION "\n", ""},
      {{"--fault", "/x=sometimes"},
       1,
       "",
       "Error: invalid argument \"/x=sometimes\" for \"--fault\" flag: invalid fault kind "
       "\"sometimes\"\nUsage:\n  brisko-sim [flags]\n"},
      {{"--listen", "127.0.0.1:99999"},
       1,
       "",
       "Error: invalid argument \"127.0.0.1:99999\" for \"--listen\" flag: want "
       "HOST:PORT\nUsage:\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    support::ProcessOptions options;
    options.argv = {support::SimPath()};
    options.argv.insert(options.argv.end(), c.args.begin(), c.args.end());
    support::ProcessResult result = support::Run(options);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_TRUE(result.out.starts_with(c.out_start)) << result.out;
    EXPECT_TRUE(result.err.starts_with(c.err_start)) << result.err;
    if (c.exit_code == 0) {
      EXPECT_EQ(result.err, "");
    }
  }
}

TEST(SimProcess, ReportsAPortInUse) {
  Sim first({});
  std::string address = "127.0.0.1:" + std::to_string(first.port);
  support::ProcessOptions options;
  options.argv = {support::SimPath(), "--listen", address};
  support::ProcessResult result = support::Run(options);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "brisko-sim: listen " + address + ": address already in use\n");
}

}  // namespace
