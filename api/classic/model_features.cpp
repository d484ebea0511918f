#include "api/classic/model_features.hpp"

#include <array>
#include <string>

#include "api/key_value/fill.hpp"

namespace daikin {
namespace {

Error unknown(std::string_view key, std::string_view value) {
  return Error::New("unknown " + std::string(key) + " value: " + std::string(value));
}

// "0" or "1", as units write their flags.
Error flag(std::string_view key, std::string_view value, bool& out) {
  if (value != "0" && value != "1") return unknown(key, value);
  out = value == "1";
  return {};
}

}  // namespace

Error ModelFeatures::populate(const ReplyMap& reply) {
  using Rule = detail::KeyRule<ModelFeatures>;
  static constexpr std::array<Rule, 3> kRules = {{
      {"ret", detail::checkRet<ModelFeatures>},
      {"s_fdir",
       [](ModelFeatures& r, std::string_view k, std::string_view v) {
         if (v.size() != 1 || v[0] < '0' || v[0] > '3') return unknown(k, v);
         r.SwingVertical = ((v[0] - '0') & 1) != 0;
         r.SwingHorizontal = ((v[0] - '0') & 2) != 0;
         return Error();
       }},
      {"dmnd", [](ModelFeatures& r, std::string_view k,
                  std::string_view v) { return flag(k, v, r.DemandControl); }},
  }};
  if (auto err = detail::fill<ModelFeatures>(*this, reply, kRules)) return err;
  auto enabled = reply.find("en_fdir");
  if (enabled == reply.end()) return {};
  bool louvre = false;
  if (auto err = flag(enabled->first, enabled->second, louvre)) return err;
  if (!louvre) SwingVertical = SwingHorizontal = false;
  return {};
}

}  // namespace daikin
