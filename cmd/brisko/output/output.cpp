#include "cmd/brisko/output/output.hpp"

#include <fmt/format.h>

#include <string>

#include "pkg/error/system_reason.hpp"
#include "pkg/io/console.hpp"
#include "pkg/logger/logger.hpp"
#include "pkg/text/terminal.hpp"

namespace output {

int Print(int fd, std::span<const std::string> lines) {
  bool terminal = text::IsTerminal(fd);
  std::string shown;
  for (const std::string& line : lines) {
    shown += terminal ? text::EscapeLineForTerminal(line) : line;
    shown += '\n';
  }
  return console::Write(fd, shown);
}

bool Emit(std::string_view address, std::span<const std::string> lines) {
  int err = Print(1, lines);
  if (err == 0) return true;
  std::string what = address.empty() ? "" : fmt::format(" for {}", address);
  logger::Error(fmt::format("Could not write output{}: write /dev/stdout: {}", what,
                            brisko::SystemReason(err)));
  return false;
}

}  // namespace output
