#include "cmd/brisko-sim/clock_endpoints.hpp"

#include <fmt/format.h>

#include <string>

#include "cmd/brisko-sim/query.hpp"

namespace sim {

Reply DateTimeReply(const Unit& unit) {
  const LocalTime& now = unit.clock();
  const bool known = unit.clockState() != ClockState::kUnset;
  // Units write the parts without leading zeros: 2023/8/27 21:54:1.
  std::string cur =
      known ? fmt::format("{}/{}/{} {}:{}:{}", static_cast<int>(now.date.year()),
                          static_cast<unsigned>(now.date.month()),
                          static_cast<unsigned>(now.date.day()), now.hour, now.minute, now.second)
            : "-";
  Reply reply;
  reply.Add("ret", "OK")
      .Add("sta", std::to_string(StaOf(unit.clockState())))
      .Add("cur", cur)
      .Add("reg", "eu")
      .Add("dst", "1")
      .Add("zone", "313");
  return reply;
}

Reply NotifyDateTimeReply(Unit& unit, const Request& request) {
  auto query = WriteParameters(unit, request);
  // A write by a method the unit does not take, as its other writes.
  if (!query && request.method != "GET") return Reply().Add("ret", "PARAM NG");
  const std::string* date = query ? FindValue(*query, "date") : nullptr;
  const std::string* time = query ? FindValue(*query, "time") : nullptr;
  if (date != nullptr && time != nullptr && IsNotifiedTime(*date, *time) &&
      unit.clockState() == ClockState::kUnset) {
    unit.SetClockState(ClockState::kNotified);
  }
  return Reply().Add("ret", "OK");
}

}  // namespace sim
