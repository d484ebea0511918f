/*
 * Builds a private test network by script and puts simulated units into one of its namespaces,
 * told apart by address alone. HTTP peers pass each request to the test's own callback, while one
 * UDP answerer replies to discovery for a chosen set of units. Both kinds of socket must be opened
 * inside the unit namespace and closed before the network is taken down. Requests reach the
 * callbacks while the test runs on, so the event log they share is guarded by a mutex.
 */
#include "tests/e2e/fake_units.hpp"

#include <unistd.h>

#include <atomic>
#include <stdexcept>

#include "tests/support/peer_link.hpp"
#include "tests/support/udp.hpp"

namespace e2e {
namespace {

const std::string kScript = BRISKO_TESTNET;
const std::string kSubnet = "10.214.1";
const std::string kAnswer = "ret=OK,type=aircon,name=%75%6e%69%74";

// Runs make on a thread of its own inside network namespace ns (of ip
// netns), so that the sockets it opens live there.
void inNamespace(const std::string& ns, const std::function<void()>& make) {
  if (!support::RunInNamespace("/run/netns/" + ns, make)) {
    throw std::runtime_error("cannot enter " + ns);
  }
}

support::ProcessResult run(std::vector<std::string> argv, const std::string& cwd = "") {
  support::ProcessOptions options;
  options.argv = std::move(argv);
  options.cwd = cwd;
  options.timeout = std::chrono::seconds(60);
  return support::Run(options);
}

}  // namespace

FakeUnits::FakeUnits(int count, Respond respond, int silent) {
  static std::atomic<int> made = 0;
  // The process id and the counter keep networks apart, between test processes and within one:
  // fu4711-0, then fu4711-1.
  prefix_ = "fu" + std::to_string(getpid()) + "-" + std::to_string(made++);
  auto up = run(testnet({"up", "1"}));
  if (up.exit_code != 0) throw std::runtime_error("testnet up: " + up.err);
  up_ = true;
  // A constructor that throws gets no destructor call, so the network has to be taken down here.
  try {
    start(count, std::move(respond), silent);
  } catch (...) {
    stop();
    throw;
  }
}

void FakeUnits::start(int count, Respond respond, int silent) {
  // Every unit is an address of the one unit namespace.
  std::string add = "true";
  // Unit 1 is not added here; with count 3 the chain adds .12 and .13, and with count 1 it is just
  // "true".
  for (int k = 2; k <= count; ++k) {
    add += " && ip -n " + prefix_ + "-unit1 addr add " + Address(k) + "/24 dev eth0";
  }
  auto added = run({"/bin/sh", "-c", add});
  if (added.exit_code != 0) throw std::runtime_error(add + ": " + added.err);
  inNamespace(prefix_ + "-unit1", [&] {
    for (int k = 1; k <= count; ++k) {
      // Pushed in unit order, which Peer relies on; k and respond are captured by copy because
      // they are gone when requests arrive.
      peers_.push_back(std::make_unique<support::FakePeer>(
          [this, k, respond](const std::string& head) {
            std::string target = support::RequestTarget(head);
            // Logged before respond, which may block, so a held request already shows in Events.
            // The lock is not held during respond, so other units can log meanwhile.
            record(k, false, target);
            support::Step step = respond(k, target);
            record(k, true, target);
            return step;
          },
          Address(k), 80));
    }
  });
  std::vector<int> answering;
  // With count 3 and silent 1, units 1 and 2 answer discovery; unit 3 still serves HTTP.
  for (int k = 1; k <= count - silent; ++k) answering.push_back(k);
  AnswerDiscovery(answering);
}

void FakeUnits::AnswerDiscovery(const std::vector<int>& units) {
  std::vector<std::string> from;
  for (int k : units) from.push_back(Address(k));
  // The port is the one answerer's: the old one goes before the new one
  // binds it.
  discovery_.reset();
  inNamespace(prefix_ + "-unit1", [&] {
    discovery_ = std::make_unique<support::UdpAnswerer>(std::vector<std::string>{kAnswer}, from);
  });
}

void FakeUnits::Announce(int unit) {
  inNamespace(prefix_ + "-unit1", [&] {
    // Port 0 takes any free port, leaving the answerer's port alone.
    int fd = support::BoundUdp(Address(unit), 0);
    sockaddr_in client = support::SocketAddress(kSubnet + ".2", 30000);
    sendto(fd, kAnswer.data(), kAnswer.size(), 0, reinterpret_cast<sockaddr*>(&client),
           sizeof client);
    close(fd);
  });
}

void FakeUnits::stop() {
  // Sockets close before their namespace goes; up_ keeps "down" from running without a successful
  // "up".
  discovery_.reset();
  peers_.clear();
  if (up_) (void)run(testnet({"down"}));
  up_ = false;
}

FakeUnits::~FakeUnits() { stop(); }

support::ProcessResult FakeUnits::Brisko(const std::vector<std::string>& args) {
  std::vector<std::string> argv = testnet({"exec", "client", support::BriskoPath()});
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, dir_.path().string());
}

std::unique_ptr<support::Background> FakeUnits::Start(const std::vector<std::string>& argv) {
  support::ProcessOptions options;
  options.argv = testnet({"exec", "client"});
  options.argv.insert(options.argv.end(), argv.begin(), argv.end());
  options.cwd = dir_.path().string();
  return std::make_unique<support::Background>(options);
}

std::string FakeUnits::Address(int unit) const { return kSubnet + "." + std::to_string(10 + unit); }

std::vector<UnitEvent> FakeUnits::Events() const {
  // Returns a copy, since peers may still be appending.
  std::lock_guard lock(mu_);
  return events_;
}

support::Step FakeUnits::Answer(const std::string& target) {
  std::string path = target.substr(0, target.find('?'));
  // Other paths, writes included, get this bare acknowledgement; no state is kept, so later reads
  // are unchanged.
  std::string body = "ret=OK";
  if (path == "/common/basic_info") {
    body = "ret=OK,type=aircon,reg=eu,ver=1_2_54,rev=203DE8C,name=%4c%69%76%69%6e%67";
  } else if (path == "/aircon/get_control_info") {
    body = "ret=OK,pow=1,mode=3,stemp=24.0,shum=0,f_rate=A,f_dir=0";
  } else if (path == "/aircon/get_sensor_info") {
    body = "ret=OK,htemp=23.5,hhum=45,otemp=12.0,err=0,cmpfreq=30";
  } else if (path == "/aircon/get_day_power_ex") {
    const std::string day = "0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0";
    body = "ret=OK,curr_day_heat=" + day + ",prev_1day_heat=" + day + ",curr_day_cool=" + day +
           ",prev_1day_cool=" + day;
  }
  return support::Step::Reply(support::HttpReply(body));
}

void FakeUnits::record(int unit, bool answer, const std::string& target) {
  std::lock_guard lock(mu_);
  events_.push_back({unit, answer, target});
}

std::vector<std::string> FakeUnits::testnet(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {kScript, "--prefix", prefix_, "--subnet", kSubnet};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

}  // namespace e2e
