#include "cmd/brisko/output.hpp"

#include <fmt/format.h>

#include <cstring>
#include <string>

#include "pkg/io/console.hpp"
#include "pkg/logger/logger.hpp"
#include "pkg/text/terminal.hpp"

namespace output {

int Print(int fd, std::string_view text) {
  std::string shown = text::IsTerminal(fd) ? text::EscapeForTerminal(text) : std::string(text);
  return console::Write(fd, shown);
}

bool Emit(std::string_view address, std::string_view text) {
  int err = Print(1, text);
  if (err == 0) return true;
  std::string what = address.empty() ? "" : fmt::format(" for {}", address);
  logger::Error(
      fmt::format("Could not write output{}: write /dev/stdout: {}", what, std::strerror(err)));
  return false;
}

}  // namespace output
