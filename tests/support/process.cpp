#include "tests/support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace support {
namespace {

using Clock = std::chrono::steady_clock;

// Every program a test starts keeps its cache in a folder of the test
// process's own, made before main and removed at its end, never in the
// user's: brisko remembers the kind of each unit given by address, and two
// tests that meet one loopback port would share what one of them found.
struct OwnCacheFolder {
  OwnCacheFolder() {
    const char* temp = std::getenv("TMPDIR");
    path = std::string(temp != nullptr && temp[0] == '/' ? temp : "/tmp") + "/brisko-cache.XXXXXX";
    if (mkdtemp(path.data()) == nullptr) {
      path.clear();
      return;
    }
    setenv("XDG_CACHE_HOME", path.c_str(), 1);
  }
  ~OwnCacheFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};
const OwnCacheFolder ownCacheFolder;

struct Pipe {
  int read = -1;
  int write = -1;
};

Pipe MakePipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  return {fds[0], fds[1]};
}

// Starts argv with the three pipes as its standard streams.
pid_t Spawn(const ProcessOptions& options, Pipe in, Pipe out, Pipe err) {
  std::vector<std::string> argv = options.new_netns ? InNetns(options.argv) : options.argv;
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<std::string> environment = EnvironmentWith(options.env);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in.read, 0);
    dup2(out.write, 1);
    dup2(err.write, 2);
    // The test process may block signals in its threads; the child starts clean.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    setpgid(0, 0);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(in.read);
  close(out.write);
  close(err.write);
  return pid;
}

void FeedStdin(int fd, const std::string& data) {
  signal(SIGPIPE, SIG_IGN);
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
}

// Reads whatever is ready on the open descriptors until the deadline; closes
// and marks -1 those that reach their end.
void Pump(int& out_fd, std::string& out, int& err_fd, std::string& err, Clock::time_point deadline,
          bool stop_at_line) {
  while (out_fd >= 0 || err_fd >= 0) {
    if (stop_at_line && out.find('\n') != std::string::npos) return;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return;
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    int r = poll(fds, 2, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[65536];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      int& fd = i == 0 ? out_fd : err_fd;
      if (n <= 0) {
        close(fd);
        fd = -1;
      } else {
        (i == 0 ? out : err).append(buf, static_cast<size_t>(n));
      }
    }
  }
}

void Reap(pid_t pid, ProcessResult& result, Clock::time_point deadline) {
  int status = 0;
  rusage usage{};
  while (true) {
    pid_t r = wait4(pid, &status, WNOHANG, &usage);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) return;
    if (Clock::now() >= deadline) {
      result.timed_out = true;
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      break;
    }
    usleep(2000);
  }
  result.peak_rss_kib = usage.ru_maxrss;
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.term_signal = WTERMSIG(status);
  }
}

}  // namespace

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes) {
  auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view name = nameOf(*entry);
    bool changed = std::any_of(changes.begin(), changes.end(),
                               [&](const std::string& change) { return nameOf(change) == name; });
    if (!changed) environment.emplace_back(*entry);
  }
  for (const std::string& change : changes) {
    if (change.find('=') != std::string::npos) environment.push_back(change);
  }
  return environment;
}

std::vector<std::string> InNetns(std::vector<std::string> argv) {
  argv.insert(argv.begin(), BRISKO_IN_NETNS);
  return argv;
}

ProcessResult Run(const ProcessOptions& options) {
  Pipe in = MakePipe(), out = MakePipe(), err = MakePipe();
  pid_t pid = Spawn(options, in, out, err);
  FeedStdin(in.write, options.stdin_data);
  auto deadline = Clock::now() + options.timeout;
  ProcessResult result;
  int out_fd = out.read, err_fd = err.read;
  Pump(out_fd, result.out, err_fd, result.err, deadline, false);
  if (out_fd >= 0 || err_fd >= 0) {
    // Output still open at the limit: the program hangs.
    result.timed_out = true;
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
  }
  Reap(pid, result, deadline + std::chrono::seconds(5));
  if (out_fd >= 0) close(out_fd);
  if (err_fd >= 0) close(err_fd);
  return result;
}

bool Shell(const std::string& command, const std::string& stdin_data) {
  ProcessOptions options;
  options.argv = {"/bin/sh", "-c", command};
  options.stdin_data = stdin_data;
  ProcessResult r = Run(options);
  if (r.exit_code == 0) return true;
  ADD_FAILURE() << command << "\n" << stdin_data << r.out << r.err;
  return false;
}

Background::Background(const ProcessOptions& options) {
  Pipe in = MakePipe(), out = MakePipe(), err = MakePipe();
  pid_ = Spawn(options, in, out, err);
  close(in.write);
  out_fd_ = out.read;
  err_fd_ = err.read;
}

Background::~Background() {
  if (!done_) {
    Signal(SIGKILL);
    Wait(std::chrono::seconds(5));
  }
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
}

std::string Background::ReadLine(std::chrono::milliseconds timeout) {
  Pump(out_fd_, out_buffer_, err_fd_, err_buffer_, Clock::now() + timeout, true);
  auto nl = out_buffer_.find('\n');
  if (nl == std::string::npos) return {};
  std::string line = out_buffer_.substr(0, nl);
  out_buffer_.erase(0, nl + 1);
  return line;
}

void Background::Signal(int sig) {
  if (!done_ && pid_ > 0) kill(pid_, sig);
}

ProcessResult Background::Wait(std::chrono::milliseconds timeout) {
  if (done_) return result_;
  auto deadline = Clock::now() + timeout;
  Pump(out_fd_, out_buffer_, err_fd_, err_buffer_, deadline, false);
  if (out_fd_ >= 0 || err_fd_ >= 0) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
  }
  Reap(pid_, result_, deadline + std::chrono::seconds(5));
  result_.out = std::move(out_buffer_);
  result_.err = std::move(err_buffer_);
  done_ = true;
  return result_;
}

}  // namespace support
