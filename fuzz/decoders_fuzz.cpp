// Every value decoder on any text: the first byte picks the decoder, the
// rest is the text. A refused text leaves the value as it was, and display
// forms and query pairs work on whatever a decoder left.

#include <cstdint>
#include <string>
#include <string_view>

#include "api/records/power_info.hpp"
#include "api/values/fan.hpp"
#include "api/values/fan_dir.hpp"
#include "api/values/humidity.hpp"
#include "api/values/kwh.hpp"
#include "api/values/mode.hpp"
#include "api/values/name.hpp"
#include "api/values/power.hpp"
#include "api/values/string.hpp"
#include "api/values/temperature.hpp"
#include "api/values/version.hpp"
#include "fuzz/fuzz_check.hpp"

namespace {

bool startsWith(const daikin::Error& err, std::string_view prefix) {
  return err && err.Message().starts_with(prefix);
}

void checkName(std::string_view text) {
  daikin::Name name{"before", "key0"};
  daikin::Error err = name.decode("name", text);
  if (err) {
    FUZZ_CHECK(startsWith(err, "invalid URL escape \""));
    FUZZ_CHECK(fuzz::OneLine(err.Message()));
    FUZZ_CHECK(name.value == "before" && name.param == "key0");
    return;
  }
  std::size_t escapes = 0;
  for (char c : text) escapes += c == '%';
  FUZZ_CHECK(name.value.size() == text.size() - 2 * escapes);
  FUZZ_CHECK(name.param == "name" && name.String() == name.value);
}

void checkTexts(std::string_view text) {
  daikin::Version version;
  FUZZ_CHECK(!version.decode("ver", text));
  FUZZ_CHECK(version.value.size() == text.size() && version.value.find('_') == std::string::npos);
  daikin::String plain;
  FUZZ_CHECK(!plain.decode("rev", text));
  FUZZ_CHECK(plain.value == text && plain.Text() == text);
}

void checkCodes(std::string_view text) {
  daikin::Power power{1};
  if (power.decode(text)) FUZZ_CHECK(power.value == 1);
  FUZZ_CHECK(!power.String().empty() && power.setUrlValues().starts_with("pow="));

  daikin::Mode mode{3};
  if (daikin::Error err = mode.Decode(text)) {
    FUZZ_CHECK(startsWith(err, "invalid mode value: ") || startsWith(err, "unknown mode value: "));
    FUZZ_CHECK(mode.value == 3);
  } else {
    FUZZ_CHECK(daikin::modeMap.contains(mode.value));
  }
  FUZZ_CHECK(mode.setUrlValues().starts_with("mode="));

  daikin::Fan fan{"B"};
  if (fan.Decode(text)) {
    FUZZ_CHECK(fan.value == "B");
  } else {
    FUZZ_CHECK(fan.value == text && daikin::fanMap.contains(fan.value));
  }
  FUZZ_CHECK(fan.String() == daikin::fanMap.find(fan.value)->Name());

  daikin::FanDir dir{2};
  if (daikin::Error err = dir.decode(text)) {
    FUZZ_CHECK(startsWith(err, "invalid f_dir value: ") ||
               startsWith(err, "unknown f_dir value: "));
    FUZZ_CHECK(dir.value == 2);
  } else {
    FUZZ_CHECK(daikin::fanDirMap.contains(dir.value));
  }
  FUZZ_CHECK(dir.setUrlValues().starts_with("f_dir="));
}

void checkMeasures(std::string_view text) {
  daikin::Temperature temperature{21.5, "stemp"};
  if (daikin::Error err = temperature.decode("otemp", text)) {
    FUZZ_CHECK(startsWith(err, "Temperature: error parsing otemp="));
    FUZZ_CHECK(temperature.value == 21.5 && temperature.param == "stemp");
  } else {
    FUZZ_CHECK(temperature.param == "otemp");
  }
  FUZZ_CHECK(!temperature.String().empty());
  FUZZ_CHECK(temperature.setUrlValues().starts_with(temperature.param + "="));
  const std::string key = temperature.param;
  (void)temperature.Set(text);
  FUZZ_CHECK(temperature.param == key);

  daikin::Humidity humidity{50, "shum"};
  if (daikin::Error err = humidity.decode("hhum", text)) {
    FUZZ_CHECK(startsWith(err, "Humidity: error parsing hhum="));
    FUZZ_CHECK(humidity.value == 50 && humidity.param == "shum");
  } else {
    FUZZ_CHECK(humidity.param == "hhum");
  }
  FUZZ_CHECK(humidity.setUrlValues().starts_with(humidity.param + "="));

  daikin::KWattHours energy{1.5, "curr_day_cool"};
  if (daikin::Error err = energy.decode("curr_day_heat", text)) {
    FUZZ_CHECK(startsWith(err, "error parsing watt hours="));
    FUZZ_CHECK(energy.value == 1.5 && energy.param == "curr_day_cool");
  } else {
    FUZZ_CHECK(energy.param == "curr_day_heat");
  }
  FUZZ_CHECK(!energy.String().empty());
}

void checkDayTotal(std::string_view text) {
  daikin::KWattHours total{1.5, "curr_day_cool"};
  if (daikin::Error err = daikin::detail::dayTotal("curr_day_heat", text, total)) {
    FUZZ_CHECK(startsWith(err, "expected 24 elements in day power data, got ") ||
               startsWith(err, "error parsing day power data["));
    FUZZ_CHECK(total.value == 1.5 && total.param == "curr_day_cool");
  } else {
    FUZZ_CHECK(total.param == "curr_day_heat");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view text = fuzz::AsText(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0:
      checkName(text);
      break;
    case 1:
      checkTexts(text);
      break;
    case 2:
      checkCodes(text);
      break;
    case 3:
      checkMeasures(text);
      break;
    default:
      checkDayTotal(text);
      break;
  }
  return 0;
}
