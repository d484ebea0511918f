#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/count.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

// Runs the built brisko against brisko-sim on loopback.
namespace e2e {

// Console-log lines as brisko writes them.
std::string InfoLine(std::string_view message);
std::string WarnLine(std::string_view message);
std::string ErrorLine(std::string_view message);
std::string FatalLine(std::string_view message);
std::string DebugLine(std::string_view message);

using support::Count;

// The two informative lines every run without --quiet starts with.
std::string Intro(std::string_view config = "config.yaml");

// A directory of its own, removed at the end; brisko runs in it so that no
// config.yaml of the build tree is read.
using support::TempDir;

// A simulated unit, logging its requests: on 127.0.0.1 with a free port, or
// where listen says, started through launcher (such as a command that runs
// it in a network namespace).
class Sim {
 public:
  explicit Sim(std::vector<std::string> options = {}, std::vector<std::string> launcher = {},
               const std::string& listen = "127.0.0.1:0");

  // HOST:PORT, as brisko takes it with --address.
  const std::string& address() const { return address_; }

  // Stops the simulator and gives the request lines it logged.
  std::vector<std::string> Requests();
  // Stops the simulator and gives every line it logged (handshakes,
  // refusals and requests).
  std::vector<std::string> Log();

  pid_t pid() const { return process_->pid(); }

  // Waits until the simulator has logged a request whose line holds path;
  // false at the time limit.
  bool AwaitRequest(std::string_view path);

 private:
  std::unique_ptr<support::Background> process_;
  std::string address_;
  std::vector<std::string> seen_;
};

// Runs brisko with args in dir; in a network namespace of its own when
// netns is set (every run without --address); env changes its environment
// as ProcessOptions::env does.
support::ProcessResult Brisko(const std::vector<std::string>& args, const TempDir& dir,
                              bool netns = false, const std::vector<std::string>& env = {});

// The same with standard output and standard error on two pseudo-terminals.
struct TerminalResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};
TerminalResult BriskoOnTerminal(const std::vector<std::string>& args, const TempDir& dir,
                                const std::vector<std::string>& env = {});

}  // namespace e2e
