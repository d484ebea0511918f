#include "api/reply_map.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace daikin {
namespace {

constexpr std::size_t kFewestSlots = 16;

std::uint64_t load64(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

std::uint64_t load32(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Whole words at a time, the last one overlapping its predecessor (the size
// is hashed too): keys are short, and each pair's key is hashed once.
std::uint64_t hashOf(std::string_view key) {
  constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15ull;
  auto mix = [](std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * kOdd;
    return hash ^ (hash >> 32);
  };
  const char* p = key.data();
  const std::size_t n = key.size();
  std::uint64_t hash = mix(n, 0);
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) hash = mix(hash, load64(p + i));
    return mix(hash, load64(p + n - 8));
  }
  if (n >= 4) return mix(hash, (load32(p) << 32) | load32(p + n - 4));
  if (n > 0) {
    auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
    return mix(hash, (byte(0) << 16) | (byte(n / 2) << 8) | byte(n - 1));
  }
  return hash;
}

std::size_t slotsFor(std::size_t keys) { return std::max(kFewestSlots, std::bit_ceil(keys * 2)); }

}  // namespace

ReplyMap::ReplyMap(std::initializer_list<value_type> pairs) {
  reserve(pairs.size());
  for (const auto& [key, value] : pairs) insert_or_assign(key, value);
}

void ReplyMap::insert_or_assign(std::string_view key, std::string_view value) {
  const std::size_t keyAt = keep(key);
  const std::size_t valueAt = keep(value);
  assign({keyAt, key.size()}, {valueAt, value.size()});
}

ReplyMap::const_iterator ReplyMap::find(std::string_view key) const {
  if (slots_.empty()) return end();
  const std::size_t index = slots_[slotOf(key)];
  return index == 0 ? end() : const_iterator(this, index - 1);
}

void ReplyMap::reserve(std::size_t keys) {
  entries_.reserve(keys);
  if (keys * 2 > slots_.size()) rehash(slotsFor(keys));
}

std::size_t ReplyMap::keep(std::string_view text) {
  const std::size_t at = text_.size();
  text_.append(text);
  return at;
}

void ReplyMap::assignKept(Span key, Span value) {
  auto inside = [this](Span span) {
    return span.at <= text_.size() && span.size <= text_.size() - span.at;
  };
  if (inside(key) && inside(value)) assign(key, value);
}

bool operator==(const ReplyMap& a, const ReplyMap& b) {
  if (a.size() != b.size()) return false;
  return std::all_of(a.begin(), a.end(), [&b](const ReplyMap::value_type& pair) {
    auto other = b.find(pair.first);
    return other != b.end() && other->second == pair.second;
  });
}

ReplyMap::value_type ReplyMap::pairAt(std::size_t index) const {
  return {textAt(entries_[index].key), textAt(entries_[index].value)};
}

std::string_view ReplyMap::textAt(Span span) const {
  return {text_.data() + span.at, span.size};  // spans are checked when set
}

std::size_t ReplyMap::slotOf(std::string_view key) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hashOf(key) & mask;; slot = (slot + 1) & mask) {
    const std::size_t index = slots_[slot];
    if (index == 0 || textAt(entries_[index - 1].key) == key) return slot;
  }
}

void ReplyMap::assign(Span key, Span value) {
  if ((entries_.size() + 1) * 2 > slots_.size()) rehash(slotsFor(entries_.size() + 1));
  const std::size_t slot = slotOf(textAt(key));
  if (slots_[slot] != 0) {
    entries_[slots_[slot] - 1].value = value;
    return;
  }
  entries_.push_back({key, value});
  slots_[slot] = entries_.size();
}

void ReplyMap::rehash(std::size_t slots) {
  slots_.assign(slots, 0);
  const std::size_t mask = slots - 1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    std::size_t slot = hashOf(textAt(entries_[i].key)) & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = i + 1;
  }
}

}  // namespace daikin
