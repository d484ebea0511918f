#include "cmd/brisko-sim/terminals.hpp"

#include <algorithm>

#include "cmd/brisko-sim/query.hpp"

namespace sim {
namespace {

constexpr std::string_view kRegister = "/common/register_terminal";
// As many as an adapter plausibly keeps; a client that sends new UUIDs
// without end must not grow the unit.
constexpr size_t kMaxTerminals = 64;

bool wellFormed(const std::string& uuid) {
  return uuid.size() == 32 && std::all_of(uuid.begin(), uuid.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

Answer forbidden() { return {403, Reply().Add("ret", "NG")}; }

}  // namespace

std::optional<Answer> Terminals::Admit(std::string_view target, const std::string* uuid) {
  size_t mark = target.find('?');
  std::string_view path = target.substr(0, mark);
  if (uuid == nullptr || !wellFormed(*uuid)) return forbidden();
  if (path != kRegister) {
    if (known_.contains(*uuid)) return std::nullopt;
    return forbidden();
  }
  auto query = ParseQuery(mark == std::string_view::npos ? "" : target.substr(mark + 1));
  const std::string* key = query ? FindValue(*query, "key") : nullptr;
  if (key == nullptr || *key != key_) return forbidden();
  if (!known_.contains(*uuid) && known_.size() >= kMaxTerminals) known_.erase(known_.begin());
  known_.insert(*uuid);
  return Answer{200, Reply().Add("ret", "OK")};
}

}  // namespace sim
