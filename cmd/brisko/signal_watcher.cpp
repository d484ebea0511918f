#include "cmd/brisko/signal_watcher.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "cmd/brisko/output.hpp"
#include "pkg/logger/logger.hpp"

namespace {

// A signal ends the process within this, whatever standard output and the
// console log do: the line is left out rather than waited for.
constexpr std::chrono::milliseconds kShutdownBound{1500};
// The part of it that a status block being written may take to finish.
constexpr std::chrono::milliseconds kBlockBound{1000};

sigset_t terminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

void watch(sigset_t signals, bool quiet) {
  int caught = 0;
  if (sigwait(&signals, &caught) != 0) return;  // only for a set that is no set
  auto deadline = std::chrono::steady_clock::now() + kShutdownBound;
  // A status block being written is let through whole, unless its reader has
  // stopped reading; none starts after this.
  output::Seal(kBlockBound);
  if (!quiet) {
    (void)logger::TryWrite(logger::Level::Info, 1, "Terminated via Signal. Shutting down...",
                           deadline);
  }
  _exit(0);
}

}  // namespace

void StartSignalWatcher(bool quiet) {
  sigset_t signals = terminationSignals();
  // Blocked everywhere, the signals interrupt no system call of any thread;
  // only sigwait takes them.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  try {
    std::thread(watch, signals, quiet).detach();
  } catch (const std::system_error&) {
    // With no watcher the signals end the process in the system's way.
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
  }
}
