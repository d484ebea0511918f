#pragma once

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <utility>

namespace daikin::testing {

// Collects what is written to standard output, where the console log writes
// all but its Error lines, from construction until Finish.
class CapturedStdout {
 public:
  CapturedStdout() {
    fflush(stdout);
    file_ = tmpfile();
    saved_ = dup(1);
    if (file_ != nullptr && saved_ >= 0) dup2(fileno(file_), 1);
  }
  ~CapturedStdout() {
    Restore();
    if (file_ != nullptr) fclose(file_);
  }
  CapturedStdout(const CapturedStdout&) = delete;
  CapturedStdout& operator=(const CapturedStdout&) = delete;

  std::string Finish() {
    Restore();
    std::string text;
    if (file_ == nullptr) return "(standard output could not be captured)";
    rewind(file_);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, n);
    return text;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    dup2(saved_, 1);
    close(saved_);
    saved_ = -1;
  }

  FILE* file_ = nullptr;
  int saved_ = -1;
};

// One console-log line as the logger writes it to a file.
inline std::string LogLine(std::string_view tag, std::string message) {
  int colour = tag == "DEBU" ? 37 : tag == "INFO" ? 36 : tag == "WARN" ? 33 : 31;
  if (message.size() < 44) message.append(44 - message.size(), ' ');
  return "\x1b[" + std::to_string(colour) + "m" + std::string(tag) + "\x1b[0m " + message + " \n";
}

inline std::string Debug(std::string message) { return LogLine("DEBU", std::move(message)); }
inline std::string Info(std::string message) { return LogLine("INFO", std::move(message)); }
inline std::string Warn(std::string message) { return LogLine("WARN", std::move(message)); }
inline std::string Err(std::string message) { return LogLine("ERRO", std::move(message)); }

}  // namespace daikin::testing
