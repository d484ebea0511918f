#include "api/records/basic_info.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>

#include "api/key_value/fill.hpp"

namespace daikin {
namespace {

// A received signal strength: no Wi-Fi signal is above 0 dBm or below the
// -127 dBm a radio reports at its floor.
constexpr ReadingBounds kSignalDbm = {-127, 0};

}  // namespace

Error BasicInfo::populate(const ReplyMap& reply) {
  using Rule = detail::KeyRule<BasicInfo>;
  static constexpr std::array<Rule, 9> kRules = {{
      {"ret", detail::checkRet<BasicInfo>},
      {"name",
       [](BasicInfo& r, std::string_view k, std::string_view v) { return r.Name.decode(k, v); }},
      {"ver",
       [](BasicInfo& r, std::string_view k, std::string_view v) { return r.Version.decode(k, v); }},
      {"rev", [](BasicInfo& r, std::string_view k,
                 std::string_view v) { return r.Revision.decode(k, v); }},
      {"type",
       [](BasicInfo& r, std::string_view k, std::string_view v) { return r.Type.decode(k, v); }},
      {"mac",
       [](BasicInfo& r, std::string_view k, std::string_view v) { return r.Mac.decode(k, v); }},
      // Any other value is taken as the usual 0: the flag refuses nothing.
      {"lpw_flag",
       [](BasicInfo& r, std::string_view, std::string_view v) {
         r.NeedsLpw = v == "1";
         return Error{};
       }},
      {"radio1", detail::readingOf<BasicInfo, &BasicInfo::WifiSignal, kSignalDbm>},
      {"err", detail::readingOf<BasicInfo, &BasicInfo::ErrorCode, kErrorCodeBounds>},
  }};
  return detail::fill<BasicInfo>(*this, reply, kRules);
}

std::vector<std::string> BasicInfo::Lines() const {
  return {"Name: " + Name.String(), "Type: " + Type.Text(), "Firmware Version: " + Version.String(),
          "Revision: " + Revision.Text()};
}

std::string BasicInfo::String() const { return fmt::format("{}", fmt::join(Lines(), "\n")); }

}  // namespace daikin
