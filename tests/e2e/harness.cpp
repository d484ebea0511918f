#include "tests/e2e/harness.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

std::string logLine(std::string_view tag, int colour, std::string_view message) {
  std::string line = "\x1b[" + std::to_string(colour) + "m" + std::string(tag) + "\x1b[0m ";
  line += message;
  if (message.size() < 44) line.append(44 - message.size(), ' ');
  return line + " \n";
}

// A pseudo-terminal pair with the slave in raw mode, so that bytes arrive as
// written (no line feed turned into carriage return and line feed).
struct Terminal {
  int master = -1;
  int slave = -1;
};

Terminal openTerminal() {
  Terminal t;
  if (openpty(&t.master, &t.slave, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  termios raw{};
  tcgetattr(t.slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(t.slave, TCSANOW, &raw);
  fcntl(t.master, F_SETFD, FD_CLOEXEC);
  fcntl(t.slave, F_SETFD, FD_CLOEXEC);
  return t;
}

}  // namespace

std::string InfoLine(std::string_view message) { return logLine("INFO", 36, message); }
std::string WarnLine(std::string_view message) { return logLine("WARN", 33, message); }
std::string ErrorLine(std::string_view message) { return logLine("ERRO", 31, message); }
std::string FatalLine(std::string_view message) { return logLine("FATA", 31, message); }
std::string DebugLine(std::string_view message) { return logLine("DEBU", 37, message); }

std::string Intro(std::string_view config) {
  return InfoLine("Read yaml config \"" + std::string(config) + "\"") + InfoLine("Brisko 0.3.0");
}

Sim::Sim(std::vector<std::string> options, std::vector<std::string> launcher,
         const std::string& listen) {
  // The request log goes to standard error: join it to standard output so
  // that it can be read line by line.
  std::vector<std::string> argv = std::move(launcher);
  argv.insert(argv.end(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", support::SimPath(),
                           "--listen", listen, "--verbose", "--seed", "7"});
  argv.insert(argv.end(), options.begin(), options.end());
  support::ProcessOptions run;
  run.argv = argv;
  process_ = std::make_unique<support::Background>(run);
  for (int i = 0; i < 20 && address_.empty(); ++i) {
    std::string line = process_->ReadLine();
    if (line.empty()) break;
    constexpr std::string_view kPrefix = "listening on ";
    if (line.rfind(kPrefix, 0) == 0) address_ = line.substr(kPrefix.size());
  }
  if (address_.empty()) throw std::runtime_error("brisko-sim gave no address");
}

bool Sim::AwaitRequest(std::string_view path) {
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    std::string line = process_->ReadLine(std::chrono::milliseconds(200));
    if (line.empty()) continue;
    seen_.push_back(line);
    if (line.find(path) != std::string::npos) return true;
  }
  return false;
}

std::vector<std::string> Sim::Log() {
  process_->Signal(SIGTERM);
  support::ProcessResult rest = process_->Wait();
  std::vector<std::string> lines = seen_;
  size_t start = 0;
  for (size_t nl; (nl = rest.out.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(rest.out.substr(start, nl - start));
  }
  return lines;
}

std::vector<std::string> Sim::Requests() {
  std::vector<std::string> requests;
  for (auto& line : Log()) {
    if (line.find(" /") != std::string::npos) requests.push_back(line);
  }
  return requests;
}

support::ProcessResult Brisko(const std::vector<std::string>& args, const TempDir& dir, bool netns,
                              const std::vector<std::string>& env) {
  support::ProcessOptions options;
  options.env = env;
  options.argv = {support::BriskoPath()};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.cwd = dir.path().string();
  options.new_netns = netns;
  return support::Run(options);
}

TerminalResult BriskoOnTerminal(const std::vector<std::string>& args, const TempDir& dir,
                                const std::vector<std::string>& env) {
  Terminal out = openTerminal(), err = openTerminal();
  std::vector<std::string> argv = {support::BriskoPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargs;
  for (auto& a : argv) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  std::vector<std::string> environment = support::EnvironmentWith(env);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string cwd = dir.path().string();

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(out.slave, 1);
    dup2(err.slave, 2);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(cargs[0], cargs.data(), envp.data());
    _exit(127);
  }
  close(out.slave);
  close(err.slave);

  // A master reads EIO once every slave descriptor is closed.
  TerminalResult result;
  int fds[2] = {out.master, err.master};
  std::string* sinks[2] = {&result.out, &result.err};
  auto deadline = Clock::now() + std::chrono::seconds(20);
  while ((fds[0] >= 0 || fds[1] >= 0) && Clock::now() < deadline) {
    pollfd p[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
    if (poll(p, 2, 200) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i] < 0 || p[i].revents == 0) continue;
      char buf[4096];
      ssize_t n = read(fds[i], buf, sizeof buf);
      if (n <= 0) {
        close(fds[i]);
        fds[i] = -1;
      } else {
        sinks[i]->append(buf, static_cast<size_t>(n));
      }
    }
  }
  for (int fd : fds) {
    if (fd >= 0) close(fd);
  }
  if (Clock::now() >= deadline) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace e2e
