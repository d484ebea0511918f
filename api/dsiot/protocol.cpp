#include "api/dsiot/protocol.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "api/dsiot/features.hpp"
#include "api/dsiot/history.hpp"
#include "api/dsiot/message.hpp"
#include "api/dsiot/records.hpp"

namespace daikin {
namespace {

namespace asio = boost::asio;
using Verdict = ReadResult::Verdict;
using Answers = std::vector<dsiot::Answer>;

// The paths of the wanted records, each once, in the order of the records.
std::vector<std::string_view> pathsOf(RecordSet wanted) {
  std::vector<std::string_view> paths;
  auto add = [&paths](std::span<const std::string_view> more) {
    for (std::string_view path : more) {
      if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
    }
  };
  if (wanted.Identity) add(dsiot::kIdentityPaths);
  if (wanted.Control) add(dsiot::kControlPaths);
  if (wanted.Sensors) add(dsiot::kSensorPaths);
  if (wanted.Energy) add(dsiot::kEnergyPaths);
  if (wanted.History == HistorySpan::kAll) add(dsiot::kHistoryPaths);
  if (wanted.History == HistorySpan::kYear) add(dsiot::kYearPaths);
  return paths;
}

class DsiotProtocol final : public Protocol {
 public:
  explicit DsiotProtocol(std::shared_ptr<http::Transport> transport)
      : transport_(std::move(transport)) {}

  UnitKind Kind() const override { return UnitKind::kDsiot; }

  void Close() override { transport_->Close(); }

  asio::awaitable<Error> Read(RecordSet wanted, Records& records) override {
    Answers answers;
    ReadResult result = co_await post(dsiot::readRequest(pathsOf(wanted)), answers);
    if (result.err) co_return told(std::move(result));
    // Every record the reply is for is put in place, before any is filled.
    if (wanted.Identity) records.BasicInfo.emplace();
    if (wanted.Control) records.ControlInfo.emplace();
    if (wanted.Sensors) records.SensorInfo.emplace();
    if (wanted.Energy) records.PowerInfo.emplace();
    if (wanted.History != HistorySpan::kNone) records.EnergyHistory.emplace();
    result.err = fill(wanted, answers, records);
    if (wanted.Control) tree_ = treeFeatures(answers);
    co_return told(std::move(result));
  }

  asio::awaitable<Error> WriteControl(const Records& records,
                                      std::optional<std::int64_t> swing) override {
    std::vector<dsiot::Setting> settings;
    if (auto err = dsiot::controlSettings(*records.ControlInfo, settings)) co_return err;
    dsiot::addSwingOf(*records.ControlInfo, swing, tree_, settings);
    co_return co_await write(settings);
  }

  // What the status tree of the last control read showed.
  asio::awaitable<Error> ReadFeatures(const Records& records, Features& out) override {
    dsiot::LouvreWidths louvre;
    if (records.ControlInfo) louvre = dsiot::louvreOf(tree_, records.ControlInfo->Mode.value);
    out = {.SwingVertical = louvre.vertical > 0,
           .SwingHorizontal = louvre.horizontal > 0,
           .Powerful = tree_.powerful,
           .Econo = tree_.econo};
    co_return Error();
  }

  asio::awaitable<Error> WriteSpecialMode(const Records& records, SpecialMode mode,
                                          bool on) override {
    if (mode == SpecialMode::kStreamer) {
      co_return co_await Protocol::WriteSpecialMode(records, mode, on);
    }
    std::vector<dsiot::Setting> settings;
    std::string_view tree = dsiot::kIndoorStatus;
    if (mode == SpecialMode::kEcono) {
      settings.push_back({std::string(dsiot::kEconoLeaf), on ? "01" : "00"});
    } else if (tree_.powerfulOutdoor) {
      tree = dsiot::kOutdoorStatus;
      settings.push_back({std::string(dsiot::kOutdoorPowerfulLeaf), on ? "01" : "00"});
    } else {
      settings.push_back({std::string(dsiot::kPowerfulLeaf), on ? "01" : "00"});
    }
    co_return co_await write(settings, tree);
  }

 private:
  static dsiot::TreeFeatures treeFeatures(const Answers& answers) {
    const dsiot::Answer* indoor = dsiot::findAnswer(answers, dsiot::kIndoorStatus);
    if (indoor == nullptr || !dsiot::Succeeded(indoor->rsc)) return {};
    return dsiot::treeFeaturesOf(*indoor, dsiot::findAnswer(answers, dsiot::kOutdoorStatus));
  }

  // Writes the settings into a status tree (the indoor unit's unless told);
  // its answer must say that they were carried out.
  asio::awaitable<Error> write(const std::vector<dsiot::Setting>& settings,
                               std::string_view tree = dsiot::kIndoorStatus) {
    Answers answers;
    auto body = dsiot::writeRequest(tree, dsiot::kStatusRoot, settings);
    if (auto err = (co_await post(body, answers)).err) co_return err;
    co_return dsiot::checkWrite(answers, tree);
  }

  // One POST and its answers. A reply that is no JSON under an HTTP error
  // status fails with the status, which says more.
  asio::awaitable<ReadResult> post(const std::string& body, Answers& answers) {
    http::Response response;
    if (auto err =
            co_await transport_->Post(dsiot::kMultiReqPath, dsiot::kContentType, body, response)) {
      co_return ReadResult{err};
    }
    Error parsed = dsiot::parseReply(response.body, dsiot::readLeaves(), answers);
    if (!parsed) co_return ReadResult{{}, Verdict::kSpeaks};
    co_return detail::unreadableReply(
        response.status, parsed,
        transport_->StatusError("Post", dsiot::kMultiReqPath, response.status));
  }

  static Error fill(RecordSet wanted, const Answers& answers, Records& records) {
    if (wanted.Identity) {
      if (auto err = dsiot::fillBasicInfo(answers, *records.BasicInfo)) return err;
    }
    if (wanted.Control) {
      if (auto err = dsiot::fillControlInfo(answers, *records.ControlInfo)) return err;
    }
    if (wanted.Sensors) {
      if (auto err = dsiot::fillSensorInfo(answers, *records.SensorInfo)) return err;
    }
    if (wanted.Energy) {
      if (auto err = dsiot::fillPowerInfo(answers, *records.PowerInfo)) return err;
    }
    if (wanted.History != HistorySpan::kNone) {
      return dsiot::fillHistory(answers, wanted.History == HistorySpan::kAll,
                                *records.EnergyHistory);
    }
    return {};
  }

  std::shared_ptr<http::Transport> transport_;
  dsiot::TreeFeatures tree_;
};

}  // namespace

std::unique_ptr<Protocol> NewDsiotProtocol(std::shared_ptr<http::Transport> transport) {
  return std::make_unique<DsiotProtocol>(std::move(transport));
}

}  // namespace daikin
