/*
 * Starts the service as a child process, learns its port from its log and asks it over HTTP. The
 * constructor returns only after the log says that it serves, so a test can send requests straight
 * away. Log lines move from the process into lines_ through AwaitLine, and whatever was not read
 * there is left for the result of Stop.
 */
#include "tests/serve/service.hpp"

#include <signal.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace serve_test {

using Clock = std::chrono::steady_clock;

Service::Service(const std::vector<std::string>& args, const e2e::TempDir& dir,
                 std::vector<std::string> launcher)
    : launcher_(std::move(launcher)) {
  support::ProcessOptions run;
  run.argv = launcher_;
  // The shell joins standard error to standard output and then execs, so brisko takes the shell's
  // place instead of running as its child. "$0" is the path of brisko, and "$@" starts at "serve".
  run.argv.insert(run.argv.end(), {"/usr/bin/env", "BRISKO_TEST_SERVE_FLOOR=1ms", "/bin/sh", "-c",
                                   "exec \"$0\" \"$@\" 2>&1", support::BriskoPath(), "serve"});
  const bool ownListen = std::find(args.begin(), args.end(), "--listen") == args.end();
  if (ownListen) run.argv.insert(run.argv.end(), {"--listen", "127.0.0.1:0"});
  run.argv.insert(run.argv.end(), args.begin(), args.end());
  run.cwd = dir.path().string();
  process_ = std::make_unique<support::Background>(run);
  if (!ownListen) {
    if (!AwaitLine("Serving ")) throw std::runtime_error("brisko serve did not start");
    return;
  }
  constexpr std::string_view kServing = "Serving HTTP on 127.0.0.1:";
  if (!AwaitLine(kServing)) throw std::runtime_error("brisko serve did not listen");
  // lines_ was empty before this wait, so the line that matched is the last one. stoi stops at the
  // first character after the port that is no digit.
  const std::string& line = lines_.back();
  port_ = static_cast<std::uint16_t>(std::stoi(line.substr(line.find(kServing) + kServing.size())));
}

Service::~Service() {
  if (!stopped_) Stop();
}

std::optional<support::HttpResponse> Service::Get(const std::string& target) const {
  if (launcher_.empty()) return support::HttpClient(port_).Get(target);
  support::ProcessOptions curl;
  curl.argv = launcher_;
  curl.argv.insert(curl.argv.end(), {"curl", "-s", "--max-time", "5", "-w", "\n%{http_code}",
                                     "http://127.0.0.1:" + std::to_string(port_) + target});
  support::ProcessResult result = support::Run(curl);
  if (result.exit_code != 0) return std::nullopt;
  // curl writes the status after a newline of its own, so the last newline is the cut: "ok\n\n200"
  // gives the body "ok\n" and the status 200. The headers stay empty on this path.
  size_t last = result.out.rfind('\n');
  support::HttpResponse response;
  response.status = std::stoi(result.out.substr(last + 1));
  response.body = result.out.substr(0, last);
  return response;
}

std::string Service::Body(const std::string& target) const {
  auto response = Get(target);
  if (!response || response->status != 200) return "";
  return response->body;
}

bool Service::AwaitLine(std::string_view text, milliseconds limit) {
  // Lines already read count too: a text seen before matches at once, without waiting for a new
  // one.
  for (const std::string& line : lines_) {
    if (line.find(text) != std::string::npos) return true;
  }
  auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    std::string line = process_->ReadLine(milliseconds(100));
    if (line.empty()) continue;
    lines_.push_back(line);
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

support::ProcessResult Service::Stop(milliseconds limit) {
  stopped_ = true;
  process_->Signal(SIGTERM);
  return process_->Wait(limit);
}

bool Eventually(const std::function<bool()>& check, milliseconds limit) {
  auto deadline = Clock::now() + limit;
  for (;;) {
    // The check comes before the deadline, so it runs at least once even with a limit of zero.
    if (check()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(20));
  }
}

}  // namespace serve_test
