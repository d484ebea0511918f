#pragma once

#include <fmt/format.h>

#include <chrono>
#include <string_view>

#include "pkg/error/error.hpp"

// The console log: one coloured line per call, "TAG message", the message
// left-justified in 44 characters, written in one write(2) under one
// process-wide lock. A non-empty NO_COLOR leaves the colour out. Formats use fmt syntax; pass
// text::Quote(s) where a message quotes text.
namespace logger {

enum class Level { Fatal, Error, Warning, Info, Debug };

// Writes one line of the level to fd (1 or 2). One trailing line feed of
// message is dropped.
void Write(Level level, int fd, std::string_view message);

// Writes one line like Write, but gives up at the deadline when the lock is
// held or fd takes no more bytes (a writer blocked on a reader that stopped
// reading): for a process that must end whatever its output does. Gives
// whether the line was written.
bool TryWrite(Level level, int fd, std::string_view message,
              std::chrono::steady_clock::time_point deadline);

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
