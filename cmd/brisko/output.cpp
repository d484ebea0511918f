#include "cmd/brisko/output.hpp"

#include <string>

#include "pkg/io/console.hpp"
#include "pkg/text/terminal.hpp"

namespace output {

int Print(int fd, std::string_view text) {
  std::string shown = text::IsTerminal(fd) ? text::EscapeForTerminal(text) : std::string(text);
  return console::Write(fd, shown);
}

}  // namespace output
