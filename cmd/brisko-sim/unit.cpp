#include "cmd/brisko-sim/unit.hpp"

#include <utility>

namespace sim {
namespace {

constexpr int64_t kMaxCatchUpMinutes = 2 * 24 * 60;

}  // namespace

Unit::Unit(Identity identity, ControlSettings settings, uint64_t seed, int minute_of_day,
           bool placeholders)
    : identity_(std::move(identity)),
      settings_(std::move(settings)),
      climate_(seed, minute_of_day),
      seed_(seed),
      placeholders_(placeholders) {
  clock_.hour = climate_.MinuteOfDay() / 60;
  clock_.minute = climate_.MinuteOfDay() % 60;
}

void Unit::AdvanceTo(int64_t minutes) {
  if (minutes - minutes_done_ > kMaxCatchUpMinutes) minutes_done_ = minutes - kMaxCatchUpMinutes;
  for (; minutes_done_ < minutes; ++minutes_done_) climate_.Step(settings_);
  AdvanceFeatures(settings_.power, minutes_done_, features_);
}

}  // namespace sim
