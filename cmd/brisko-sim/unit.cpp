#include "cmd/brisko-sim/unit.hpp"

#include <algorithm>
#include <utility>

namespace sim {
namespace {

constexpr int64_t kMinutesPerDay = 24 * 60;
constexpr int64_t kMaxCatchUpMinutes = 2 * kMinutesPerDay;
// Days booked beyond these are older than any reply asks for: this year's
// months and last year's.
constexpr std::size_t kMostBookedDays = 2 * 366;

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
  clock_start_ = clock_.Seconds();
}

void Unit::AdvanceTo(std::chrono::seconds since_start) {
  using std::chrono::minutes;
  const int64_t target = std::chrono::duration_cast<minutes>(since_start).count();
  if (target - minutes_done_ > kMaxCatchUpMinutes) minutes_done_ = target - kMaxCatchUpMinutes;
  for (; minutes_done_ < target; ++minutes_done_) {
    // At midnight the climate lets go of yesterday, which its date keeps.
    if (climate_.MinuteOfDay() == kMinutesPerDay - 1) {
      LocalTime now = LocalTime::At(clock_start_ + minutes(minutes_done_));
      booked_[now.Day() - std::chrono::days(1)] = climate_.Yesterday().Totals();
      if (booked_.size() > kMostBookedDays) booked_.erase(booked_.begin());
    }
    climate_.Step(settings_);
  }
  AdvanceFeatures(settings_.power, minutes_done_, features_);
  since_start_ = std::max(since_start_, since_start);
  clock_ = LocalTime::At(clock_start_ + since_start_);
}

void Unit::SetClock(const LocalTime& now) {
  clock_start_ = now.Seconds() - since_start_;
  clock_ = now;
}

std::optional<EnergyTotals> Unit::BookedDay(std::chrono::sys_days day) const {
  auto booked = booked_.find(day);
  if (booked == booked_.end()) return std::nullopt;
  return booked->second;
}

}  // namespace sim
