#include "cmd/brisko/run/run_driver.hpp"

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <fmt/format.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "api/discovery/net.hpp"
#include "api/http/connection.hpp"
#include "api/values/temperature.hpp"
#include "cmd/brisko/cache/kind_cache.hpp"
#include "cmd/brisko/config/version.hpp"
#include "cmd/brisko/output/report.hpp"
#include "cmd/brisko/run/secure_units.hpp"
#include "cmd/brisko/run/signal_watcher.hpp"
#include "cmd/brisko/run/unit_error.hpp"
#include "cmd/brisko/run/unit_name.hpp"
#include "cmd/brisko/run/verbose_unit.hpp"
#include "cmd/brisko/settings/setting_table.hpp"
#include "cmd/brisko/settings/settings.hpp"
#include "cmd/brisko/settings/settings_file.hpp"
#include "pkg/io/open_file_limit.hpp"
#include "pkg/logger/logger.hpp"
#include "pkg/loop/task_group.hpp"
#include "pkg/text/quote.hpp"

namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

// What a run opens besides its units' connections: the standard streams, the
// event loop's descriptors, the discovery socket, the state files.
constexpr std::size_t kFilesBesideUnits = 64;

// The runs over the units, on the event loop: one, or with --watch one a
// round until a signal. In a round every unit's turn starts as soon as the
// unit is known (the one of --address at once, the others as discovery
// finds them) and they all go on side by side.
class UnitRun {
 public:
  UnitRun(Action action, const Settings& settings, SecureUnits& secure, KindCache& kinds,
          Report& report, const asio::any_io_executor& executor)
      : action_(action),
        settings_(settings),
        secure_(secure),
        kinds_(kinds),
        report_(report),
        zones_(settings.zones),
        turns_(executor) {}

  asio::awaitable<void> Run() {
    if (!settings_.watch) co_return co_await round();
    asio::steady_timer pause(co_await asio::this_coro::executor);
    for (;;) {
      // Start to start: a round longer than the watch starts the next at once.
      auto next = Clock::now() + *settings_.watch;
      co_await round();
      pause.expires_at(next);
      co_await pause.async_wait(asio::use_awaitable);
    }
  }

  // Whether a unit was not read or switched, no unit found, or output lost.
  // A watch ends by a signal only, with 0.
  int ExitStatus() const { return failed_ ? 1 : 0; }

 private:
  asio::awaitable<void> round() {
    auto [network, netErr] = daikin::NewNetwork(
        {daikin::DebugOption(settings_.Verbose),
         daikin::AddressOption(settings_.address, {.Remembered = rememberedKind()}),
         daikin::SubnetOption(settings_.subnets)});
    if (netErr) logger::Fatalf("Error: {}", netErr);
    named_ = 0;
    seen_.clear();
    zones_ = ZoneChoice(settings_.zones);
    for (auto& [address, unit] : network->Devices) start(unit);
    network->OnFound = [this](daikin::Daikin& unit, const daikin::DiscoveryAnswer& answer) {
      if (!namedOtherwise(unit, answer)) start(unit);
    };
    if (auto err = co_await network->Discover()) discoveryFailed(err);
    if (network->Devices.empty()) {
      // Not an informative line: a script must see that nothing was done.
      logger::Warnf("No unit answered discovery.");
      failed_ = true;
    }
    co_await turns_.Wait();
    if (turns_.Failure()) failed_ = true;
    noneNamed(network->Devices.empty());
    noZoneNamed(network->Devices.empty());
    if (!report_.EndRound()) failed_ = true;
    rememberKind(*network);
    forgetGone();
  }

  // The kind the unit of --address was found to speak before, read once.
  daikin::UnitKind rememberedKind() {
    if (settings_.address.empty() || remembered_) {
      return remembered_.value_or(daikin::UnitKind::kUnknown);
    }
    auto [kind, err] = kinds_.Recall(settings_.address);
    if (err && settings_.Verbose) logger::Debugf("No kind remembered: {}", err);
    remembered_ = kind;
    return kind;
  }

  // Kept for the next run where the unit of --address was found to speak
  // another kind.
  void rememberKind(const daikin::DaikinNetwork& network) {
    const daikin::Daikin* unit = handleOf(settings_.address, network);
    if (unit == nullptr || unit->Kind() == remembered_) return;
    remembered_ = unit->Kind();
    if (auto err = kinds_.Remember(settings_.address, *remembered_); err && settings_.Verbose) {
      logger::Debugf("Kind not remembered: {}", err);
    }
  }

  void discoveryFailed(const daikin::Error& err) {
    // A watch goes on: the next round tries again.
    if (!settings_.watch) logger::Fatalf("Discover Error: {}", err);
    logger::Error(fmt::format("Discover Error: {}", err.Message()));
    failed_ = true;
  }

  // Most discovery answers carry the unit's name: a unit named otherwise is
  // left alone without a request. One whose answer has none is read for it.
  bool namedOtherwise(const daikin::Daikin& unit, const daikin::DiscoveryAnswer& answer) const {
    if (settings_.name.empty() || !answer.Name || SameName(settings_.name, *answer.Name)) {
      return false;
    }
    if (settings_.Verbose) {
      logger::Debugf("{}; left alone",
                     UnitError(unit.Address, OtherName(*answer.Name, settings_.name)));
    }
    return true;
  }

  // Units answered, but none of them has the name asked for.
  void noneNamed(bool noUnit) {
    if (settings_.name.empty() || !settings_.address.empty() || noUnit || named_ > 0) return;
    logger::Error(fmt::format("No unit named {} answered discovery.", text::Quote(settings_.name)));
    failed_ = true;
  }

  // The handle that a unit keeps from round to round, and its connection
  // with it, where the unit keeps that alive. A unit new to the run brings
  // its handle over as discovery made it, with all it set there. A run of
  // one round works on the handle where discovery put it, which outlives
  // the round: a second handle per unit would cost 2 KiB each.
  daikin::Daikin& keep(daikin::Daikin& found) {
    if (!settings_.watch) return found;
    seen_.insert(found.Address);
    if (auto it = kept_.find(found.Address); it != kept_.end()) return it->second;
    std::string address = found.Address;
    return kept_.try_emplace(std::move(address), std::move(found)).first->second;
  }

  // The handle a unit of this round works on: the watch's, or the one in
  // the round's table (see keep); null for an address of no unit.
  const daikin::Daikin* handleOf(const std::string& address,
                                 const daikin::DaikinNetwork& network) const {
    if (auto it = kept_.find(address); it != kept_.end()) return &it->second;
    if (auto it = network.Devices.find(address); it != network.Devices.end()) return &it->second;
    return nullptr;
  }

  // Units that did not answer this round are forgotten, so that a watch of
  // a house whose units come and go holds only those it saw last.
  void forgetGone() {
    std::erase_if(kept_, [this](const auto& entry) { return !seen_.contains(entry.first); });
  }

  // After a failed switch no unit is started; those under way finish.
  void start(daikin::Daikin& found) {
    if (switchFailed_) return;
    daikin::Daikin& unit = keep(found);
    unit.Keys = &secure_;
    unit.NewRound();
    if (settings_.Verbose) TellRetries(unit);
    turns_.Spawn(takeTurn(action_, unit, settings_, report_, zones_),
                 [this](TurnOutcome outcome) { tally(outcome); });
  }

  // Said only when every unit was read and none had the zone: a unit that
  // failed, or was never started, may have had it.
  void noZoneNamed(bool noUnit) {
    if (noUnit || failed_) return;
    for (const std::string& name : zones_.NoneHad()) {
      logger::Error(fmt::format("No unit has a zone named {}.", text::Quote(name)));
      failed_ = true;
    }
  }

  // What a unit's turn ended with, for the exit status and the turns to
  // come.
  void tally(TurnOutcome outcome) {
    if (outcome != TurnOutcome::kOtherName) ++named_;
    if (outcome == TurnOutcome::kFailed || outcome == TurnOutcome::kSwitchFailed) failed_ = true;
    if (outcome == TurnOutcome::kSwitchFailed) switchFailed_ = true;
  }

  const Action action_;
  const Settings& settings_;
  SecureUnits& secure_;
  KindCache& kinds_;
  std::optional<daikin::UnitKind> remembered_;
  Report& report_;
  ZoneChoice zones_;
  loop::TaskGroup turns_;
  std::unordered_map<std::string, daikin::Daikin> kept_;
  std::unordered_set<std::string> seen_;
  std::size_t named_ = 0;
  bool failed_ = false;
  bool switchFailed_ = false;
};

// The loop the run ran on. Its destructor joins the resolver's thread, which
// waits for a name lookup that was given up at its deadline: a process about
// to end leaves such a loop be rather than wait.
// Kept where it stays reachable, so that a leak checker sees no leak.
asio::io_context* abandoned = nullptr;

void release(std::unique_ptr<asio::io_context> io) {
  if (daikin::http::LookupsStillRunning() > 0) abandoned = io.release();
}

// Units take whole and half degrees and ignore other targets: one line,
// for the whole run, when --temperature is neither.
void noteRoundedTarget(Action action, const Settings& s) {
  if (action != Action::kPowerOn || s.newTemperature.empty() || s.Quiet) return;
  daikin::Temperature target;
  bool rounded = false;
  if (target.Set(s.newTemperature, rounded) || !rounded) return;
  logger::Infof("Temperature {} written as {}: units take whole and half degrees\n",
                s.newTemperature, target.String());
}

int runUnits(Action action, const Settings& s, SecureUnits& secure) {
  auto io = std::make_unique<asio::io_context>(1);
  int status = 0;
  {
    std::unique_ptr<Report> report = s.output->writer(action);
    // Only a run with --address reads the folder's place.
    KindCache kinds(io::SystemDisk(), s.address.empty() ? "" : KindCacheFolder());
    UnitRun run(action, s, secure, kinds, *report, io->get_executor());
    asio::co_spawn(*io, run.Run(), [&](std::exception_ptr e) {
      if (e) status = 1;
      // What is left on the loop is a lookup given up at its deadline.
      io->stop();
    });
    io->run();
    status = std::max(status, run.ExitStatus());
  }
  release(std::move(io));
  return status;
}

}  // namespace

int runBriskoCmd(Action action, const Settings& given) {
  // A connection per unit, all at once.
  io::RaiseOpenFileLimit(daikin::kMaxUnits + kFilesBesideUnits);
  Settings s = given;
  // Standard output carries the units alone; the log goes beside it.
  if (!s.output->forPeople) logger::MoveOutputLinesToStandardError();
  if (!s.Quiet) logger::Infof("Read yaml config {}\n", text::Quote(s.configFile));
  auto [file, configErr] = ReadConfigForRun(
      s.configFile, s.configFileGiven ? ConfigPresence::kRequired : ConfigPresence::kOptional);
  if (configErr) logger::Fatalf("Could not load config: {}", configErr);
  TakeFromFile(s, file);
  // The ranges of the file and of --subnet together.
  if (auto err = daikin::CheckSweepRanges(s.subnets)) {
    logger::Fatalf("Could not load config: subnets: with those of --subnet, {}", err);
  }
  if (!s.Quiet) logger::Infof("Brisko {}\n", kVersion);

  noteRoundedTarget(action, s);

  StartSignalWatcher(s.Quiet);
  SecureUnits secure(KeySettings{
      .key = s.key, .keys = s.keys, .uuid = s.uuid, .trustNew = s.trustNew, .verbose = s.Verbose});
  return runUnits(action, s, secure);
}
