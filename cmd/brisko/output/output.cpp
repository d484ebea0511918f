#include "cmd/brisko/output/output.hpp"

#include <fmt/format.h>

#include <string>

#include "pkg/error/system_reason.hpp"
#include "pkg/io/console.hpp"
#include "pkg/logger/logger.hpp"
#include "pkg/text/terminal.hpp"

namespace output {

namespace {

int write(int fd, std::span<const std::string> lines, bool escape) {
  std::string shown;
  for (const std::string& line : lines) {
    shown += escape ? text::EscapeLineForTerminal(line) : line;
    shown += '\n';
  }
  return console::Write(fd, shown);
}

bool written(std::string_view address, int err) {
  if (err == 0) return true;
  std::string what = address.empty() ? "" : fmt::format(" for {}", address);
  logger::Error(fmt::format("Could not write output{}: write /dev/stdout: {}", what,
                            brisko::SystemReason(err)));
  return false;
}

}  // namespace

int Print(int fd, std::span<const std::string> lines) {
  return write(fd, lines, text::IsTerminal(fd));
}

bool Emit(std::string_view address, std::span<const std::string> lines) {
  return written(address, Print(1, lines));
}

bool EmitShown(std::string_view address, std::span<const std::string> lines) {
  return written(address, write(1, lines, false));
}

}  // namespace output
