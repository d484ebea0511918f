#include "cmd/brisko/run/signal_watcher.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <string>

#include "pkg/io/console.hpp"
#include "pkg/logger/logger.hpp"

namespace {

using std::chrono::milliseconds;

// A signal ends the process within this, whatever standard output and the
// console log do: the line is left out rather than waited for.
constexpr milliseconds kShutdownBound{1500};
// The part of it that a text being written may take to finish.
constexpr milliseconds kTextBound{1000};
// The part that the watcher's line may wait for room in standard output.
constexpr milliseconds kLineBound{400};
static_assert(kTextBound + kLineBound < kShutdownBound);

// Made before any signal can come: a handler may not allocate.
std::array<char, 256> line{};
std::size_t lineSize = 0;
int lineStream = STDOUT_FILENO;
std::atomic<bool> caught = false;

// What follows is async-signal-safe: atomics, poll, write, setitimer, _exit.

void writeLine() {
  if (lineSize == 0) return;
  pollfd out{lineStream, POLLOUT, 0};
  if (poll(&out, 1, static_cast<int>(kLineBound.count())) != 1) return;
  if ((out.revents & POLLOUT) == 0) return;
  // A pipe or terminal that polls writable takes a line this short whole.
  (void)!write(lineStream, line.data(), lineSize);
}

[[noreturn]] void endRun() {
  writeLine();
  _exit(0);
}

// The text under way did not go out in time; the line would land inside it.
void onDeadline(int) { _exit(0); }

void onSignal(int) {
  if (caught.exchange(true)) return;
  console::EndAfterWrite(endRun);
  // Still here: a text is being written, and gets the rest of the bound.
  itimerval deadline{};
  deadline.it_value.tv_sec = kTextBound.count() / 1000;
  deadline.it_value.tv_usec = static_cast<suseconds_t>((kTextBound.count() % 1000) * 1000);
  setitimer(ITIMER_REAL, &deadline, nullptr);
}

void handle(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGALRM);
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void StartSignalWatcher(bool quiet) {
  if (!quiet) {
    // Where the log's informative lines go.
    lineStream = logger::StreamFor(STDOUT_FILENO);
    std::string text = logger::FormatLine(logger::Level::Info, lineStream,
                                          "Terminated via Signal. Shutting down...");
    lineSize = std::min(text.size(), line.size());
    std::copy_n(text.begin(), lineSize, line.begin());
  }
  handle(SIGALRM, onDeadline, 0);
  // Restarted, a write or read that the signal interrupts goes on.
  handle(SIGINT, onSignal, SA_RESTART);
  handle(SIGTERM, onSignal, SA_RESTART);
}
