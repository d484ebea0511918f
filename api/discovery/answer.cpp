#include "api/discovery/answer.hpp"

#include "api/classic/reply.hpp"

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
  return answer;
}

}  // namespace daikin
