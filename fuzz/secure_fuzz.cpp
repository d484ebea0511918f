// What the units that need a key add to the outside input the tool reads:
// the fields of a discovery answer (en_secure, mac) and the known-units
// file of the units brisko trusts. The answer is read at most a datagram
// long, the file as a whole.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "api/discovery/answer.hpp"
#include "api/discovery/discovery_socket.hpp"
#include "cmd/brisko/trust/pins.hpp"
#include "fuzz/fuzz_check.hpp"

namespace {

bool lowerHex(const std::string& text, size_t digits) {
  return text.size() == digits && std::all_of(text.begin(), text.end(), [](char c) {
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

  auto [pins, err] = ReadPins(input);
  if (err) {
    FUZZ_CHECK(err.Message().starts_with("line ") && pins.empty());
    FUZZ_CHECK(err.Message().find('\n') == std::string::npos);
    return 0;
  }
  for (const Pin& pin : pins) {
    FUZZ_CHECK(!pin.address.empty() || !pin.mac.empty());
    FUZZ_CHECK(pin.address.find_first_of(" \t\r\n") == std::string::npos);
    FUZZ_CHECK(pin.mac.empty() || pin.mac.size() == 12);
    FUZZ_CHECK(lowerHex(pin.fingerprint, 64));
    FUZZ_CHECK(pin.uuid.empty() || lowerHex(pin.uuid, 32));
  }
  // What is written reads back the same; the UUIDs of lines of the old
  // form, empty, are written as "-".
  auto [again, againErr] = ReadPins(WritePins(pins));
  FUZZ_CHECK(!againErr && again == pins);
  return 0;
}
