#pragma once

#include <fmt/format.h>

#include <cstdio>
#include <string_view>
#include <utility>

namespace sim {

// One line per event on standard error, only with --verbose.
class RequestLog {
 public:
  explicit RequestLog(bool enabled) : enabled_(enabled) {}

  template <typename... Args>
  void Line(fmt::format_string<Args...> format, Args&&... args) const {
    if (!enabled_) return;
    fmt::print(stderr, "{}\n", fmt::format(format, std::forward<Args>(args)...));
  }

 private:
  bool enabled_;
};

}  // namespace sim
