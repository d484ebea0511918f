#include "cmd/brisko/serve/history.hpp"

#include <cmath>

#include "cmd/brisko/output/reading.hpp"

namespace serve {
namespace {

using std::chrono::seconds;

std::int16_t tenths(const std::optional<double>& degrees) {
  // Far beyond any room or outdoor reading: no reading.
  if (!degrees || !std::isfinite(*degrees) || std::fabs(*degrees) > 3000) return INT16_MIN;
  return static_cast<std::int16_t>(RoundHalfAway(*degrees * 10));
}

std::optional<double> degrees(std::int16_t tenths) {
  if (tenths == INT16_MIN) return std::nullopt;
  return tenths / 10.0;
}

}  // namespace

History::Kept History::kept(const Sample& sample) {
  return {std::chrono::duration_cast<seconds>(sample.at.time_since_epoch()).count(),
          tenths(sample.inside), tenths(sample.outside)};
}

Sample History::shown(const Kept& kept) {
  return {SystemClock::time_point(seconds(kept.seconds)), degrees(kept.inside),
          degrees(kept.outside)};
}

void History::Add(const Sample& sample) {
  Kept next = kept(sample);
  if (size_ > 0) {
    Kept& last = ring_[(next_ + kSamples - 1) % kSamples];
    auto slot = std::chrono::duration_cast<seconds>(kSlot).count();
    if (next.seconds >= last.seconds && next.seconds - last.seconds < slot) {
      // The slot keeps where it began, so that it cannot creep forward.
      last.inside = next.inside;
      last.outside = next.outside;
      return;
    }
  }
  ring_[next_] = next;
  next_ = (next_ + 1) % kSamples;
  if (size_ < kSamples) ++size_;
}

std::vector<Sample> History::Since(SystemClock::time_point now) const {
  std::vector<Sample> samples;
  samples.reserve(size_);
  for (std::size_t k = 0; k < size_; ++k) {
    Sample sample = shown(ring_[(next_ + kSamples - size_ + k) % kSamples]);
    if (sample.at + kSpan >= now) samples.push_back(sample);
  }
  return samples;
}

}  // namespace serve
