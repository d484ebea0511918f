#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>

namespace brisko {

// Success, or one failure carrying one line of text. Returned by value and
// passed up unchanged; success costs no allocation.
class [[nodiscard]] Error {
 public:
  Error() = default;

  static Error New(std::string message) {
    Error e;
    e.failed_ = true;
    e.message_ = std::move(message);
    return e;
  }

  // A failure whose text begins by naming what failed (a unit's request,
  // `Get "http://ADDR/PATH": cause`, or the unit's address), so that who
  // reports it puts no name of its own in front.
  static Error Naming(std::string message) {
    Error e = New(std::move(message));
    e.namesSubject_ = true;
    return e;
  }

  // True when this is a failure, so that `if (auto err = f())` reads naturally.
  explicit operator bool() const { return failed_; }
  bool ok() const { return !failed_; }

  const std::string& Message() const { return message_; }
  // Whether the text names what failed (see Naming).
  bool NamesSubject() const { return namesSubject_; }

 private:
  bool failed_ = false;
  bool namesSubject_ = false;
  std::string message_;
};

}  // namespace brisko

// An error value prints its message under {}.
template <>
struct fmt::formatter<brisko::Error> : fmt::formatter<std::string_view> {
  template <typename FormatContext>
  auto format(const brisko::Error& e, FormatContext& ctx) const {
    return fmt::formatter<std::string_view>::format(e.Message(), ctx);
  }
};
