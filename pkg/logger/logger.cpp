#include "pkg/logger/logger.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "pkg/io/write_all.hpp"
#include "pkg/text/terminal.hpp"
#include "pkg/text/utf8.hpp"

namespace logger {
namespace {

constexpr size_t kMessageWidth = 44;

// Held for the whole of each call, so that lines of different threads never mix.
std::mutex lock;

struct LevelStyle {
  const char* tag;
  int colour;
};

LevelStyle StyleOf(Level level) {
  switch (level) {
    case Level::Fatal:
      return {"FATA", 31};
    case Level::Error:
      return {"ERRO", 31};
    case Level::Warning:
      return {"WARN", 33};
    case Level::Info:
      return {"INFO", 36};
    case Level::Debug:
      return {"DEBU", 37};
  }
  return {"????", 0};
}

// NO_COLOR set to anything but the empty text turns colour off
// (no-color.org). Read at every line: nothing in the program changes it.
bool ColourWanted() {
  const char* no_color = std::getenv("NO_COLOR");
  return no_color == nullptr || *no_color == '\0';
}

std::string FormatLine(Level level, int fd, std::string_view message) {
  if (!message.empty() && message.back() == '\n') message.remove_suffix(1);
  // Messages quote unit replies and datagrams from any host on the LAN.
  std::string shown =
      text::IsTerminal(fd) ? text::EscapeForTerminal(message) : std::string(message);
  LevelStyle style = StyleOf(level);
  std::string line = ColourWanted() ? fmt::format("\x1b[{}m{}\x1b[0m ", style.colour, style.tag)
                                    : fmt::format("{} ", style.tag);
  line += shown;
  size_t width = text::CharacterCount(shown);
  if (width < kMessageWidth) line.append(kMessageWidth - width, ' ');
  line += " \n";
  return line;
}

bool writableBy(int fd, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLOUT, 0};
    int ready = poll(&p, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0 && (p.revents & POLLOUT) != 0;
  }
}

void WriteLocked(Level level, int fd, std::string_view message) {
  if (int err = io::WriteAll(fd, FormatLine(level, fd, message)); err != 0) {
    std::string report = fmt::format("Failed to write to log, write /dev/{}: {}\n",
                                     fd == 2 ? "stderr" : "stdout", std::strerror(err));
    (void)io::WriteAll(2, report);
  }
}

}  // namespace

void Write(Level level, int fd, std::string_view message) {
  std::lock_guard guard(lock);
  WriteLocked(level, fd, message);
}

bool TryWrite(Level level, int fd, std::string_view message,
              std::chrono::steady_clock::time_point deadline) {
  // Tried again and again rather than through std::timed_mutex, whose timed
  // lock ThreadSanitizer cannot follow.
  std::unique_lock guard(lock, std::defer_lock);
  while (!guard.try_lock()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A pipe or terminal that polls writable takes a line this short whole.
  if (!writableBy(fd, deadline)) return false;
  return io::WriteAll(fd, FormatLine(level, fd, message)) == 0;
}

void WriteFatal(std::string_view message) {
  lock.lock();  // never released: no line may follow the fatal one
  WriteLocked(Level::Fatal, 1, message);
  _exit(1);
}

}  // namespace logger
