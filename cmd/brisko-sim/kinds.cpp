#include "cmd/brisko-sim/kinds.hpp"

#include "cmd/brisko-sim/airbase_endpoint.hpp"
#include "cmd/brisko-sim/dsiot_endpoint.hpp"
#include "cmd/brisko-sim/endpoints.hpp"

namespace sim {
namespace {

// The classic identity, with what tells a client that the adapter speaks
// HTTPS and needs a key.
Reply secureBasicInfo(const Unit& unit) {
  Reply reply = BasicInfoReply(unit);
  reply.Add("en_secure", "1");
  return reply;
}

struct Kind {
  Protocol protocol;
  std::string_view name;
  Answer (*handle)(Unit&, std::string_view method, std::string_view target, std::string_view body);
  Reply (*discovery)(const Unit&);
  std::string_view firmware;
  bool keyed;
};

constexpr Kind kKinds[] = {
    {Protocol::kClassic, "classic", HandleClassic, BasicInfoReply, "1_14_88", false},
    {Protocol::kDsiot, "dsiot", HandleDsiot, DsiotDiscoveryReply, "2_8_0", false},
    {Protocol::kSecure, "secure",
     [](Unit& unit, std::string_view method, std::string_view target, std::string_view body) {
       if (target.substr(0, target.find('?')) == "/common/basic_info") {
         return Answer(200, secureBasicInfo(unit));
       }
       return HandleClassic(unit, method, target, body);
     },
     secureBasicInfo, "1_14_88", true},
    {Protocol::kAirBase, "airbase", HandleAirBase, BasicInfoReply, "1_14_88", false},
};

const Kind& kindOf(Protocol protocol) {
  for (const Kind& kind : kKinds) {
    if (kind.protocol == protocol) return kind;
  }
  return kKinds[0];
}

}  // namespace

std::optional<Protocol> ProtocolNamed(std::string_view name) {
  for (const Kind& kind : kKinds) {
    if (kind.name == name) return kind.protocol;
  }
  return std::nullopt;
}

bool NeedsKey(Protocol protocol) { return kindOf(protocol).keyed; }

std::string DefaultFirmware(Protocol protocol) { return std::string(kindOf(protocol).firmware); }

Answer Handle(Unit& unit, std::string_view method, std::string_view target, std::string_view body) {
  return kindOf(unit.identity().protocol).handle(unit, method, target, body);
}

Reply DiscoveryReply(const Unit& unit) { return kindOf(unit.identity().protocol).discovery(unit); }

}  // namespace sim
