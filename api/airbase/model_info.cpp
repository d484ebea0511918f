#include "api/airbase/model_info.hpp"

#include <fmt/format.h>

#include <array>

#include "api/airbase/codes.hpp"
#include "api/key_value/fill.hpp"

namespace daikin::airbase {
namespace {

// A count of steps or zones: no integer is below 0.
Error readCount(std::string_view key, std::string_view text, std::optional<std::int64_t>& out) {
  std::optional<std::int64_t> number;
  if (auto err = readNumber(key, text, number)) return err;
  if (*number < 0) return Error::New(fmt::format("unknown {} value: {}", key, text));
  out = number;
  return {};
}

}  // namespace

Error ModelInfo::populate(const ReplyMap& reply) {
  using Rule = detail::KeyRule<ModelInfo>;
  static constexpr std::array<Rule, 9> kRules = {{
      {"ret", detail::checkRet<ModelInfo>},
      {"model",
       [](ModelInfo& r, std::string_view k, std::string_view v) { return r.Model.decode(k, v); }},
      {"en_frate", [](ModelInfo& r, std::string_view k,
                      std::string_view v) { return readFlag(k, v, r.FanControl); }},
      {"frate_steps", [](ModelInfo& r, std::string_view k,
                         std::string_view v) { return readCount(k, v, r.FanSteps); }},
      {"en_frate_auto", [](ModelInfo& r, std::string_view k,
                           std::string_view v) { return readFlag(k, v, r.FanAuto); }},
      {"en_zone", [](ModelInfo& r, std::string_view k,
                     std::string_view v) { return readCount(k, v, r.ZoneCount); }},
      {"en_linear_zone", [](ModelInfo& r, std::string_view k,
                            std::string_view v) { return readFlag(k, v, r.LinearZones); }},
      {"en_dry",
       [](ModelInfo& r, std::string_view k, std::string_view v) { return readFlag(k, v, r.Dry); }},
      // Read since brisko shows the power drawn: a value of another form
      // leaves it unknown rather than failing a read that used to succeed.
      {"en_mompow",
       [](ModelInfo& r, std::string_view, std::string_view v) {
         if (v == "0" || v == "1") r.PowerNow = v == "1";
         return Error();
       }},
  }};
  return detail::fill<ModelInfo>(*this, reply, kRules);
}

}  // namespace daikin::airbase
