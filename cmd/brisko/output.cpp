#include "cmd/brisko/output.hpp"

#include <mutex>
#include <string>

#include "pkg/io/write_all.hpp"
#include "pkg/text/terminal.hpp"

namespace output {
namespace {

// Held for the whole of each Print, and for good by Seal.
std::timed_mutex printing;

}  // namespace

int Print(int fd, std::span<const std::string> lines) {
  bool terminal = text::IsTerminal(fd);
  std::string shown;
  for (const std::string& line : lines) {
    shown += terminal ? text::EscapeLineForTerminal(line) : line;
    shown += '\n';
  }
  std::lock_guard guard(printing);
  return io::WriteAll(fd, shown);
}

void Seal(std::chrono::milliseconds limit) { (void)printing.try_lock_for(limit); }

}  // namespace output
