#include "cmd/brisko/output.hpp"

#include <string>

#include "pkg/io/console.hpp"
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

}  // namespace output
