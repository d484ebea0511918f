#include "cmd/brisko/config/least_duration.hpp"

#include <cstdlib>
#include <string>

#include "pkg/text/duration.hpp"

brisko::Error ParseLeastDuration(std::string_view text, const DurationFloor& floor,
                                 std::chrono::milliseconds& out) {
  std::chrono::milliseconds every{0};
  if (auto err = text::ParseDuration(text, every)) return err;
  std::chrono::milliseconds least = floor.standard;
  std::string shown(floor.shown);
  const char* lowered = std::getenv(floor.testVariable);
  std::chrono::milliseconds test{0};
  if (lowered != nullptr && !text::ParseDuration(lowered, test) &&
      test >= std::chrono::milliseconds(1)) {
    least = test;
    shown = lowered;
  }
  if (every < least) return brisko::Error::New("at least " + shown);
  out = every;
  return {};
}
