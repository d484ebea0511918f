#include "cmd/brisko/run/unit_error.hpp"

#include <array>

namespace {

bool namesUnit(std::string_view address, std::string_view message) {
  if (message.starts_with(address) && message.substr(address.size()).starts_with(' ')) {
    return true;
  }
  constexpr std::array<std::string_view, 2> kRequests = {"Get \"", "Post \""};
  constexpr std::array<std::string_view, 2> kSchemes = {"http://", "https://"};
  for (std::string_view request : kRequests) {
    if (!message.starts_with(request)) continue;
    std::string_view url = message.substr(request.size());
    for (std::string_view scheme : kSchemes) {
      if (!url.starts_with(scheme)) continue;
      std::string_view host = url.substr(scheme.size());
      if (!host.starts_with(address)) continue;
      std::string_view rest = host.substr(address.size());
      if (rest.starts_with('/') || rest.starts_with('?') || rest.starts_with('"')) return true;
    }
  }
  return false;
}

}  // namespace

std::string UnitError(std::string_view address, std::string_view message) {
  if (namesUnit(address, message)) return std::string(message);
  std::string named(address);
  named += ": ";
  named += message;
  return named;
}
