#include "pkg/logger/logger.hpp"

#include <atomic>
#include <string>

#include "pkg/error/system_reason.hpp"
#include "pkg/io/console.hpp"
#include "pkg/text/terminal.hpp"
#include "pkg/text/utf8.hpp"

namespace logger {
namespace {

constexpr size_t kMessageWidth = 44;

std::atomic<bool> outputLinesMoved = false;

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

}  // namespace

std::string FormatLine(Level level, int fd, std::string_view message) {
  if (!message.empty() && message.back() == '\n') message.remove_suffix(1);
  // Messages quote unit replies and datagrams from any host on the LAN.
  std::string shown =
      text::IsTerminal(fd) ? text::EscapeForTerminal(message) : std::string(message);
  LevelStyle style = StyleOf(level);
  std::string line = text::ColourAllowed()
                         ? fmt::format("\x1b[{}m{}\x1b[0m ", style.colour, style.tag)
                         : fmt::format("{} ", style.tag);
  line += shown;
  size_t width = text::CharacterCount(shown);
  if (width < kMessageWidth) line.append(kMessageWidth - width, ' ');
  line += " \n";
  return line;
}

void MoveOutputLinesToStandardError() { outputLinesMoved = true; }

int StreamFor(int fd) { return outputLinesMoved ? 2 : fd; }

void Write(Level level, int fd, std::string_view message) {
  fd = StreamFor(fd);
  if (int err = console::Write(fd, FormatLine(level, fd, message)); err != 0) {
    std::string report = fmt::format("Failed to write to log, write /dev/{}: {}\n",
                                     fd == 2 ? "stderr" : "stdout", brisko::SystemReason(err));
    (void)console::Write(2, report);
  }
}

void WriteFatal(std::string_view message) {
  int fd = StreamFor(1);
  console::WriteLast(fd, FormatLine(Level::Fatal, fd, message), 1);
}

}  // namespace logger
