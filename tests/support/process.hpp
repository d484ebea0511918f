#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace support {

struct ProcessOptions {
  std::vector<std::string> argv;
  std::string stdin_data;
  std::string cwd;  // empty: the test's own
  // Run inside a network namespace of its own (only loopback up). Every run
  // of brisko without --address must set this.
  bool new_netns = false;
  std::chrono::milliseconds timeout{20000};
  // Changes to the test's environment: NAME=VALUE sets, NAME alone unsets.
  std::vector<std::string> env;
};

struct ProcessResult {
  int exit_code = -1;  // -1 when ended by a signal
  int term_signal = 0;
  bool timed_out = false;
  long peak_rss_kib = 0;  // the process's largest resident set, from wait4
  std::string out;
  std::string err;
};

// Runs a program to its end (killed by pid at the time limit) and captures
// both output streams.
ProcessResult Run(const ProcessOptions& options);

// Runs a shell command (ip, as a rule) with stdin_data as its input; a
// failure fails the test and shows the command and its output. Gives whether
// the command succeeded.
bool Shell(const std::string& command, const std::string& stdin_data = "");

// A program left running in the background, such as a simulator; killed by
// its pid when the object goes away.
class Background {
 public:
  explicit Background(const ProcessOptions& options);
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  pid_t pid() const { return pid_; }

  // The next line of standard output, without its line feed; empty on time-out
  // or end of output.
  std::string ReadLine(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  void Signal(int sig);

  // Waits for the end (killing it at the time limit); returns what remained on
  // its outputs.
  ProcessResult Wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string out_buffer_;
  std::string err_buffer_;
  bool done_ = false;
  ProcessResult result_;
};

// The test's environment with the changes (ProcessOptions::env), made
// before a fork, so that the child has only to exec.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes);

// The argv that runs argv inside a fresh network namespace.
std::vector<std::string> InNetns(std::vector<std::string> argv);

// The path of a built program.
inline std::string BriskoPath() { return BRISKO_BIN; }
inline std::string SimPath() { return BRISKO_SIM_BIN; }

}  // namespace support
