// The JSON of units of the newer firmware, on both sides. The first byte
// picks the side:
// - even: the rest, repeated as often as the second byte says (up to past
//   the reply bound), is a reply body for brisko's decoder and the four
//   fills, which refuse it in one line or fill a record that displays and
//   writes back; where the rest is HEAD NUL MIDDLE NUL TAIL, only MIDDLE is
//   repeated between the two (a list of a megabyte in one reply);
// - odd: the rest is a request body for the simulator, whose answer, and
//   whose every read after it, brisko's decoder and fills must take.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/dsiot/features.hpp"
#include "api/dsiot/history.hpp"
#include "api/dsiot/message.hpp"
#include "api/dsiot/records.hpp"
#include "cmd/brisko-sim/dsiot_endpoint.hpp"
#include "cmd/brisko-sim/kinds.hpp"
#include "cmd/brisko-sim/unit.hpp"
#include "fuzz/fuzz_check.hpp"

namespace {

using daikin::dsiot::Answer;

template <class Record>
void checkFill(const std::vector<Answer>& answers,
               daikin::Error (*fill)(const std::vector<Answer>&, Record&), bool mustFill) {
  Record record;
  daikin::Error err = fill(answers, record);
  FUZZ_CHECK(!err || fuzz::OneLine(err.Message()));
  FUZZ_CHECK(!(mustFill && err));
  (void)record.String();
}

void fillEveryRecord(const std::vector<Answer>& answers, bool mustFill) {
  checkFill(answers, daikin::dsiot::fillBasicInfo, mustFill);
  checkFill(answers, daikin::dsiot::fillSensorInfo, mustFill);
  checkFill(answers, daikin::dsiot::fillPowerInfo, mustFill);
  checkFill(answers, daikin::dsiot::fillControlInfo, mustFill);
  for (bool days : {false, true}) {
    daikin::EnergyHistory history;
    daikin::Error err = daikin::dsiot::fillHistory(answers, days, history);
    FUZZ_CHECK(!err || fuzz::OneLine(err.Message()));
    FUZZ_CHECK(!(mustFill && err));
    FUZZ_CHECK(history.Days.Periods.size() <= 7 && history.ThisYear.Periods.size() <= 12);
    (void)daikin::Dated(history, std::chrono::year(2027) / 1 / 4);
  }

  daikin::ControlInfo control;
  if (daikin::dsiot::fillControlInfo(answers, control)) return;
  // A swing writes whole bytes of the unit's own width, 0F first or none.
  const daikin::dsiot::Answer* indoor =
      daikin::dsiot::findAnswer(answers, daikin::dsiot::kIndoorStatus);
  daikin::dsiot::TreeFeatures tree;
  if (indoor != nullptr) {
    tree = daikin::dsiot::treeFeaturesOf(
        *indoor, daikin::dsiot::findAnswer(answers, daikin::dsiot::kOutdoorStatus));
  }
  control.SetSwing(3);
  for (int power : {0, 1}) {
    control.Power.value = power;
    std::vector<daikin::dsiot::Setting> settings;
    daikin::Error err = daikin::dsiot::controlSettings(control, settings);
    std::size_t before = settings.size();
    daikin::dsiot::addSwingOf(control, 3, tree, settings);
    FUZZ_CHECK(settings.size() <= before + 2);
    for (std::size_t i = before; i < settings.size(); ++i) {
      const std::string& value = settings[i].value;
      FUZZ_CHECK(value.size() >= 2 && value.size() <= 8 && value.size() % 2 == 0);
      FUZZ_CHECK(value.substr(0, 2) == "0F" &&
                 value.find_first_not_of('0', 2) == std::string::npos);
    }
    FUZZ_CHECK(!err || fuzz::OneLine(err.Message()));
    // A unit that reports its power and mode, as the simulator does, is written.
    FUZZ_CHECK(!(mustFill && err));
    if (err) continue;
    FUZZ_CHECK(!settings.empty() && settings.front().value == (power ? "01" : "00"));
    (void)daikin::dsiot::writeRequest(daikin::dsiot::kIndoorStatus, daikin::dsiot::kStatusRoot,
                                      settings);
  }
}

void checkReply(std::string_view body) {
  std::vector<Answer> answers;
  daikin::Error err = daikin::dsiot::parseReply(body, daikin::dsiot::readLeaves(), answers);
  if (err) {
    FUZZ_CHECK(fuzz::OneLine(err.Message()));
    FUZZ_CHECK(answers.empty());
    return;
  }
  FUZZ_CHECK(body.size() <= daikin::dsiot::kMaxBodyBytes);
  for (const Answer& answer : answers) {
    for (const auto& [name, value] : answer.values) {
      FUZZ_CHECK(name.size() <= (daikin::dsiot::kMaxNameBytes + 1) * daikin::dsiot::kMaxDepth);
    }
  }
  fillEveryRecord(answers, false);
}

std::vector<Answer> readFromSim(sim::Unit& unit, std::string_view request) {
  sim::Answer answer = sim::Handle(unit, "POST", "/dsiot/multireq", request);
  FUZZ_CHECK(answer.status == 200 && answer.body);
  std::vector<Answer> answers;
  FUZZ_CHECK(!daikin::dsiot::parseReply(*answer.body, daikin::dsiot::readLeaves(), answers));
  return answers;
}

void checkSim(std::string_view body) {
  sim::Identity identity;
  identity.mac = "409F38D107AC";
  identity.protocol = sim::Protocol::kDsiot;
  sim::Unit unit(identity, sim::ControlSettings(), 7, 12 * 60, true);
  sim::Answer answer = sim::Handle(unit, "POST", "/dsiot/multireq", body);
  FUZZ_CHECK(answer.status == 200 || answer.status == 400);
  FUZZ_CHECK(answer.body);
  if (answer.status == 200) {
    std::vector<Answer> answers;
    FUZZ_CHECK(!daikin::dsiot::parseReply(*answer.body, daikin::dsiot::readLeaves(), answers));
  }
  // Whatever the request did, the unit stays readable.
  std::vector<std::string_view> paths;
  for (auto group : {std::span<const std::string_view>(daikin::dsiot::kIdentityPaths),
                     std::span<const std::string_view>(daikin::dsiot::kSensorPaths),
                     std::span<const std::string_view>(daikin::dsiot::kEnergyPaths),
                     std::span<const std::string_view>(daikin::dsiot::kHistoryPaths)}) {
    paths.insert(paths.end(), group.begin(), group.end());
  }
  fillEveryRecord(readFromSim(unit, daikin::dsiot::readRequest(paths)), true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::AsText(data, size);
  if (input.empty()) return 0;
  if (input.front() % 2 == 1) {
    checkSim(input.substr(1));
    return 0;
  }
  input.remove_prefix(1);
  std::size_t copies = 1;
  if (!input.empty()) {
    // 1, 2, 4, ... copies: enough of a short input passes every bound.
    copies = std::size_t{1} << (static_cast<unsigned char>(input.front()) % 21);
    input.remove_prefix(1);
  }
  // A NUL is no JSON, so it is free to mark what is repeated.
  std::string_view head;
  std::string_view tail;
  if (auto first = input.find('\0'), last = input.rfind('\0'); first != last) {
    head = input.substr(0, first);
    tail = input.substr(last + 1);
    input = input.substr(first + 1, last - first - 1);
  }
  std::string body(head);
  if (!input.empty()) {
    copies = std::min(copies, daikin::dsiot::kMaxBodyBytes / input.size() + 1);
    body.reserve(head.size() + input.size() * copies + tail.size());
    for (std::size_t i = 0; i < copies; ++i) body += input;
  }
  body += tail;
  checkReply(body);
  return 0;
}
