#include "api/discovery/answer.hpp"

#include "api/key_value/reply.hpp"
#include "api/values/name.hpp"

namespace daikin {

DiscoveryAnswer ReadDiscoveryAnswer(std::string_view bytes) {
  DiscoveryAnswer answer;
  if (detail::parseResponse(bytes, answer.Fields)) {
    answer.Fields.clear();
    return answer;
  }
  if (auto mac = answer.Fields.find("mac"); mac != answer.Fields.end()) answer.Mac = mac->second;
  auto secure = answer.Fields.find("en_secure");
  answer.Secure = secure != answer.Fields.end() && secure->second == "1";
  if (auto name = answer.Fields.find("name"); name != answer.Fields.end()) {
    daikin::Name decoded;
    if (!decoded.decode("name", name->second)) answer.Name = std::move(decoded.value);
  }
  return answer;
}

}  // namespace daikin
