#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "tests/support/captured_fd.hpp"

namespace daikin::testing {

// Collects what is written to standard output, where the console log writes
// all but its Error lines, from construction until Finish.
class CapturedStdout : public support::CapturedFd {
 public:
  CapturedStdout() : CapturedFd(1) {}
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
