// The payloads of the bridge's command topics, as a broker hands them on:
// the first byte picks the topic (the JSON object of .../set, or one of the
// climate entity's plain topics), the rest is the payload, up to the 16 KiB
// the bridge reads. A refusal is one line that names what it refuses and
// leaves the request as it was; a request read asks for something, and
// only for values the switch takes in (codes of the unit library's tables,
// a target within the climate's range, a swing code, a demand cap in its
// steps, zones by name within their bound).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "api/features.hpp"
#include "api/values/fan.hpp"
#include "api/values/mode.hpp"
#include "cmd/brisko/serve/mqtt/command.hpp"
#include "fuzz/fuzz_check.hpp"
#include "pkg/text/utf8.hpp"

namespace {

using serve::mqtt::CommandTopic;

template <class Names, class Code>
bool isCodeOf(const Names& names, const Code& code) {
  for (const auto& entry : names) {
    if (!entry.variant && entry.code == code) return true;
  }
  return false;
}

bool asksSomething(const daikin::SwitchRequest& r) {
  return r.Power || !r.Temperature.empty() || !r.Mode.empty() || !r.Fan.empty() ||
         r.Features.Any() || !r.Zones.empty();
}

void checkRequest(const daikin::SwitchRequest& r) {
  FUZZ_CHECK(asksSomething(r));
  if (!r.Temperature.empty()) {
    char* end = nullptr;
    double degrees = std::strtod(r.Temperature.c_str(), &end);
    FUZZ_CHECK(end == r.Temperature.c_str() + r.Temperature.size());
    FUZZ_CHECK(degrees >= serve::mqtt::kLeastTarget && degrees <= serve::mqtt::kMostTarget);
  }
  if (!r.Mode.empty()) FUZZ_CHECK(isCodeOf(daikin::modeMap, std::stoll(r.Mode)));
  if (!r.Fan.empty()) FUZZ_CHECK(isCodeOf(daikin::fanMap, r.Fan));
  const daikin::FeatureSettings& f = r.Features;
  if (f.Swing) FUZZ_CHECK(*f.Swing >= 0 && *f.Swing < std::int64_t{daikin::kSwingNames.size()});
  if (f.DemandCap && *f.DemandCap != 0) {
    FUZZ_CHECK(*f.DemandCap >= daikin::kLeastDemandCap && *f.DemandCap <= daikin::kMostDemandCap &&
               *f.DemandCap % daikin::kDemandCapStep == 0);
  }
  FUZZ_CHECK(r.Zones.size() <= serve::mqtt::kMaxZonesInCommand);
  for (const daikin::ZoneSetting& zone : r.Zones) {
    FUZZ_CHECK(!zone.Name.empty() && text::IsValidUtf8(zone.Name));
  }
  // A command names the unit it is for: no zone is passed over.
  FUZZ_CHECK(r.IfZoneMissing == daikin::ZoneMiss::kRefuse);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > serve::mqtt::kMaxPayloadBytes + 1) return 0;
  auto topic = static_cast<CommandTopic>(data[0] % 6);
  std::string_view payload = fuzz::AsText(data + 1, size - 1);
  daikin::SwitchRequest request;
  request.Mode = "untouched";
  if (auto err = serve::mqtt::ParseCommand(topic, payload, request)) {
    const std::string& message = err.Message();
    FUZZ_CHECK(!message.empty() && fuzz::OneLine(message));
    FUZZ_CHECK(message.size() <= 512);
    FUZZ_CHECK(request.Mode == "untouched");
    return 0;
  }
  checkRequest(request);
  return 0;
}
