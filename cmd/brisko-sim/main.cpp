// brisko-sim: a simulated air-conditioner unit on the local HTTP interface,
// with discovery answers and injectable faults.

// Asio needs <utility> first under g++ 12 with C++20.
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl/context.hpp>

#include <fmt/format.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <random>

#include "cmd/brisko-sim/http_server.hpp"
#include "cmd/brisko-sim/kinds.hpp"
#include "cmd/brisko-sim/options.hpp"
#include "cmd/brisko-sim/random.hpp"
#include "cmd/brisko-sim/request_log.hpp"
#include "cmd/brisko-sim/terminals.hpp"
#include "cmd/brisko-sim/tls_server.hpp"
#include "cmd/brisko-sim/udp_answerer.hpp"
#include "cmd/brisko-sim/unit.hpp"
#include "pkg/cli/execute.hpp"

namespace {

// The mask keeps the low 48 bits and the format pads them with zeros to twelve upper-case digits,
// the form parseMac stores. The XOR starts this generator from another value than the seed the
// unit gets.
std::string macFromSeed(uint64_t seed) {
  sim::Random random(seed ^ 0x6d61636d61636d61);
  return fmt::format("{:012X}", random.Next() & 0xFFFFFFFFFFFF);
}

int run(sim::Options& options) {
  sim::RequestLog log(options.verbose);
  uint64_t seed = options.seed ? *options.seed : std::random_device{}();
  log.Line("seed {}", seed);
  if (options.identity.mac.empty()) options.identity.mac = macFromSeed(seed);
  // The host's local time unless --clock names one; it moves on from there.
  sim::LocalTime start = options.clock_start.value_or(sim::LocalTimeOf(std::time(nullptr)));
  sim::Unit unit(options.identity, options.settings, seed, start.MinuteOfDay(),
                 options.placeholders);
  unit.SetClock(start);
  unit.SetModel(options.model);
  unit.SetClockState(options.clock);
  unit.airbase().zones = options.zones;

  boost::asio::io_context io;
  boost::asio::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](const boost::system::error_code&, int) { io.stop(); });

  // An adapter that needs a key: TLS is made only for it.
  std::unique_ptr<boost::asio::ssl::context> tls;
  std::unique_ptr<sim::Terminals> terminals;
  std::optional<sim::AdapterDoor> door;
  if (sim::NeedsKey(options.identity.protocol)) {
    auto [context, err] = sim::AdapterServerContext(options.state_dir);
    if (err) {
      fmt::print(stderr, "brisko-sim: {}\n", err);
      return 1;
    }
    tls = std::move(context);
    terminals = std::make_unique<sim::Terminals>(options.key);
    door.emplace(sim::AdapterDoor{*tls, *terminals, options.keep_alive});
  }

  // SIGUSR1 resets the adapter: it forgets the terminals it registered.
  boost::asio::signal_set reset(io, SIGUSR1);
  std::function<void(const boost::system::error_code&, int)> onReset =
      [&](const boost::system::error_code& ec, int) {
        if (ec) return;
        if (terminals) {
          log.Line("reset: forgot {} terminals", terminals->Registered());
          terminals->Forget();
        }
        reset.async_wait(onReset);
      };
  reset.async_wait(onReset);

  std::string http_address;
  if (auto err = sim::StartHttpServer(io, options.listen_host, options.listen_port, unit,
                                      options.faults, log, door ? &*door : nullptr, http_address)) {
    fmt::print(stderr, "brisko-sim: {}\n", err);
    return 1;
  }
  std::string udp_address;
  if (options.udp) {
    auto answer = [&unit] { return sim::DiscoveryReply(unit).Text(); };
    if (auto err = sim::StartUdpAnswerer(io, options.listen_host, options.udp_port, answer, log,
                                         udp_address)) {
      fmt::print(stderr, "brisko-sim: {}\n", err);
      return 1;
    }
  }
  // A test started with port 0 reads these lines to learn the ports.
  fmt::print("listening on {}\n", http_address);
  if (options.udp) fmt::print("udp listening on {}\n", udp_address);
  std::fflush(stdout);

  io.run();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A peer that goes away must not end the unit.
  std::signal(SIGPIPE, SIG_IGN);
  sim::Options options;
  cli::Command command = sim::SimCommand(options, [&] {
    // An exception that leaves the accept loop is rethrown out of io.run() and ends up here, as a
    // message and exit code 1.
    try {
      return run(options);
    } catch (const std::exception& e) {
      fmt::print(stderr, "brisko-sim: {}\n", e.what());
      return 1;
    }
  });
  return cli::ExecuteArgs(std::move(command), argc, argv);
}
