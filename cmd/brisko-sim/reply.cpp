#include "cmd/brisko-sim/reply.hpp"

#include <fmt/format.h>

#include <cstdlib>

namespace sim {

Reply& Reply::Add(std::string key, std::string value) {
  pairs_.emplace_back(std::move(key), std::move(value));
  return *this;
}

void Reply::Replace(std::string_view key, std::string value) {
  for (auto& pair : pairs_) {
    if (pair.first == key) {
      pair.second = std::move(value);
      return;
    }
  }
  pairs_.insert(pairs_.begin(), {std::string(key), std::move(value)});
}

void Reply::Remove(std::string_view key) {
  std::erase_if(pairs_, [&](const auto& pair) { return pair.first == key; });
}

const std::string* Reply::Find(std::string_view key) const {
  for (const auto& pair : pairs_) {
    if (pair.first == key) return &pair.second;
  }
  return nullptr;
}

std::string Reply::Text() const {
  std::string text;
  for (const auto& [key, value] : pairs_) {
    if (!text.empty()) text += ',';
    text += key;
    text += '=';
    text += value;
  }
  return text;
}

std::string FormatTenths(int tenths) {
  const char* sign = tenths < 0 ? "-" : "";
  int magnitude = std::abs(tenths);
  return fmt::format("{}{}.{}", sign, magnitude / 10, magnitude % 10);
}

std::string PercentEncodeAll(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (char c : text) out += fmt::format("%{:02x}", static_cast<unsigned char>(c));
  return out;
}

}  // namespace sim
