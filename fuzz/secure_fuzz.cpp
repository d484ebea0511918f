// What the units that need a key add to the outside input the tool reads:
// the fields of a discovery answer (en_secure, mac) and the file of the
// certificates first seen. The answer is read at most a datagram long, the
// file as a whole.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "api/discovery/answer.hpp"
#include "api/discovery/discovery_socket.hpp"
#include "cmd/brisko/trust/known_units.hpp"
#include "fuzz/fuzz_check.hpp"

namespace {

bool isFingerprint(const std::string& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);

  auto answer = daikin::ReadDiscoveryAnswer(input.substr(0, daikin::detail::kAnswerSize));
  auto field = [&](const char* key) {
    auto it = answer.Fields.find(key);
    return it == answer.Fields.end() ? std::string() : it->second;
  };
  FUZZ_CHECK(answer.Secure == (field("en_secure") == "1"));
  FUZZ_CHECK(answer.Mac == field("mac"));
  FUZZ_CHECK(!answer.Name || answer.Fields.contains("name"));

  std::map<std::string, std::string, std::less<>> known;
  if (!detail::ParseKnownUnits(input, known)) {
    for (const auto& [address, fingerprint] : known) {
      FUZZ_CHECK(!address.empty() && address.find_first_of(" \n") == std::string::npos);
      FUZZ_CHECK(isFingerprint(fingerprint));
    }
  }
  return 0;
}
