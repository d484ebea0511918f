#include "cmd/brisko/output.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "pkg/text/terminal.hpp"

namespace output {
namespace {

// Held for the whole of each Print, and for good by Seal.
std::timed_mutex printing;

}  // namespace

brisko::Error WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return brisko::Error::New(std::string("write: ") + std::strerror(errno));
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

void Print(int fd, std::string_view text) {
  std::string shown = text::IsTerminal(fd) ? text::EscapeForTerminal(text) : std::string(text);
  std::lock_guard guard(printing);
  // Like any plain print, a failed write of the status text is not reported.
  (void)WriteAll(fd, shown);
}

void Seal(std::chrono::milliseconds limit) { (void)printing.try_lock_for(limit); }

}  // namespace output
