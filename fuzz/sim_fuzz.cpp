// The simulator's request handling: each input line is one request (or a
// --fault text, or time passing), carried out on one simulated unit. The
// query reader must read back what it is given re-encoded, and whatever the
// requests did, the unit's four replies must still be read by brisko's own
// reply reader and records.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "api/classic/basic_info.hpp"
#include "api/classic/control_info.hpp"
#include "api/classic/power_info.hpp"
#include "api/classic/reply.hpp"
#include "api/classic/sensor_info.hpp"
#include "cmd/brisko-sim/endpoints.hpp"
#include "cmd/brisko-sim/faults.hpp"
#include "cmd/brisko-sim/query.hpp"
#include "cmd/brisko-sim/reply.hpp"
#include "cmd/brisko-sim/unit.hpp"
#include "fuzz/fuzz_check.hpp"

namespace {

void checkQuery(std::string_view text) {
  std::optional<sim::Query> query = sim::ParseQuery(text);
  if (!query) return;
  std::string again;
  for (const auto& [key, value] : *query) {
    if (!again.empty()) again += '&';
    again += sim::PercentEncodeAll(key) + "=" + sim::PercentEncodeAll(value);
  }
  std::optional<sim::Query> back = sim::ParseQuery(again);
  FUZZ_CHECK(back && *back == *query);
}

template <class Record>
void checkReadable(sim::Unit& unit, std::string_view path) {
  sim::Answer answer = sim::Handle(unit, "GET", path);
  FUZZ_CHECK(answer.status == 200);
  const std::string body = answer.reply.Text();
  daikin::ReplyMap reply;
  FUZZ_CHECK(!daikin::detail::parseResponse(body, reply));
  Record record;
  daikin::Error err = record.populate(reply);
  if (err) std::fprintf(stderr, "%s: %s\n", body.c_str(), err.Message().c_str());
  FUZZ_CHECK(!err);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::AsText(data, size);
  sim::Identity identity;
  identity.mac = "0A1B2C3D4E5F";
  sim::Unit unit(identity, sim::ControlSettings{}, 7, 600, size % 2 == 0);
  sim::Faults faults;
  std::int64_t minutes = 0;

  for (std::size_t start = 0; start < input.size();) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    std::string_view line = input.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    std::string_view rest = line.substr(1);
    // T: time passes, F: a --fault text, P: a POST, else a GET.
    switch (line[0]) {
      case 'T':
        unit.AdvanceTo(minutes += static_cast<std::int64_t>(rest.size()) * 7);
        break;
      case 'F':
        if (!faults.Add(rest)) (void)sim::Shape(sim::Handle(unit, "GET", rest), faults.For(rest));
        break;
      case 'P':
        (void)sim::Handle(unit, "POST", rest);
        break;
      default: {
        (void)sim::Handle(unit, "GET", rest);
        std::size_t mark = rest.find('?');
        if (mark != std::string_view::npos) checkQuery(rest.substr(mark + 1));
        break;
      }
    }
  }

  checkReadable<daikin::BasicInfo>(unit, "/common/basic_info");
  checkReadable<daikin::ControlInfo>(unit, "/aircon/get_control_info");
  checkReadable<daikin::SensorInfo>(unit, "/aircon/get_sensor_info");
  checkReadable<daikin::PowerInfo>(unit, "/aircon/get_day_power_ex");
  return 0;
}
