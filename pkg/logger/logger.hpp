#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "pkg/error/error.hpp"

// The console log: one coloured line per call, "TAG message", the message
// left-justified in 44 characters, written whole by the console writer
// (pkg/io/console), which also writes the tool's other output. A non-empty
// NO_COLOR leaves the colour out. Formats use fmt syntax; pass text::Quote(s)
// where a message quotes text.
namespace logger {

enum class Level { Fatal, Error, Warning, Info, Debug };

// Writes one line of the level to fd (1 or 2), or to 2 once lines have been
// moved there. One trailing line feed of message is dropped.
void Write(Level level, int fd, std::string_view message);

// From now on, lines meant for standard output go to standard error, so
// that standard output carries a program's own output alone.
void MoveOutputLinesToStandardError();

// Where a line meant for fd goes: 2 once lines have been moved, else fd.
int StreamFor(int fd);

// The line Write would write to fd, for a caller that must have it ready
// before it may write it (a signal handler).
std::string FormatLine(Level level, int fd, std::string_view message);

// Writes the fatal line and ends the process with status 1, still holding the
// lock so that no line can follow.
[[noreturn]] void WriteFatal(std::string_view message);

template <typename... Args>
void Debugf(fmt::format_string<Args...> f, Args&&... args) {
  Write(Level::Debug, 1, fmt::format(f, std::forward<Args>(args)...));
}

inline void Info(std::string_view message) { Write(Level::Info, 1, message); }

template <typename... Args>
void Infof(fmt::format_string<Args...> f, Args&&... args) {
  Write(Level::Info, 1, fmt::format(f, std::forward<Args>(args)...));
}

template <typename... Args>
void Warnf(fmt::format_string<Args...> f, Args&&... args) {
  Write(Level::Warning, 1, fmt::format(f, std::forward<Args>(args)...));
}

// The only operation that writes to standard error.
inline void Error(std::string_view message) { Write(Level::Error, 2, message); }
inline void Error(const brisko::Error& err) { Write(Level::Error, 2, err.Message()); }

template <typename... Args>
void Errorf(fmt::format_string<Args...> f, Args&&... args) {
  Write(Level::Error, 1, fmt::format(f, std::forward<Args>(args)...));
}

template <typename... Args>
[[noreturn]] void Fatalf(fmt::format_string<Args...> f, Args&&... args) {
  WriteFatal(fmt::format(f, std::forward<Args>(args)...));
}

}  // namespace logger
