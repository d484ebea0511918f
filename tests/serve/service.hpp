#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/support/http_client.hpp"
#include "tests/support/process.hpp"

// brisko serve run as a process, and what it answers.
namespace serve_test {

using std::chrono::milliseconds;

// brisko serve with args (--listen 127.0.0.1:0 added where args give no
// --listen of their own, whose port() is then 0), in dir, its log
// joined to standard output; through launcher (a command that runs it in
// the test network's client) when one is given. Its interval may go down
// to a millisecond (BRISKO_TEST_SERVE_FLOOR).
class Service {
 public:
  Service(const std::vector<std::string>& args, const e2e::TempDir& dir,
          std::vector<std::string> launcher = {});
  ~Service();

  std::uint16_t port() const { return port_; }
  pid_t pid() const { return process_->pid(); }

  // A GET of target on a new connection; through curl in the launcher's
  // namespace when there is one. Nothing when no answer came.
  std::optional<support::HttpResponse> Get(const std::string& target) const;
  // The body of a GET that answered 200; empty otherwise.
  std::string Body(const std::string& target) const;

  // Waits for a log line that holds text; false at the limit. The lines
  // read so far are kept.
  bool AwaitLine(std::string_view text, milliseconds limit = milliseconds(10000));
  const std::vector<std::string>& Lines() const { return lines_; }

  void Signal(int signal) { process_->Signal(signal); }
  // Ends it with SIGTERM and gives what it wrote after the lines read.
  support::ProcessResult Stop(milliseconds limit = milliseconds(5000));

 private:
  std::unique_ptr<support::Background> process_;
  std::vector<std::string> launcher_;
  std::vector<std::string> lines_;
  std::uint16_t port_ = 0;
  bool stopped_ = false;
};

// Calls check every 20 ms until it holds, for at most limit.
bool Eventually(const std::function<bool()>& check, milliseconds limit = milliseconds(10000));

}  // namespace serve_test
