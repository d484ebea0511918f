#include "cmd/brisko/serve/history.hpp"

namespace serve {

void History::Add(const Sample& sample) {
  if (size_ > 0) {
    Sample& last = ring_[(next_ + kSamples - 1) % kSamples];
    if (sample.at >= last.at && sample.at - last.at < kSlot) {
      // The slot keeps where it began, so that it cannot creep forward.
      last.inside = sample.inside;
      last.outside = sample.outside;
      return;
    }
  }
  ring_[next_] = sample;
  next_ = (next_ + 1) % kSamples;
  if (size_ < kSamples) ++size_;
}

std::vector<Sample> History::Since(SystemClock::time_point now) const {
  std::vector<Sample> samples;
  samples.reserve(size_);
  for (std::size_t k = 0; k < size_; ++k) {
    const Sample& sample = ring_[(next_ + kSamples - size_ + k) % kSamples];
    if (sample.at + kSpan >= now) samples.push_back(sample);
  }
  return samples;
}

}  // namespace serve
