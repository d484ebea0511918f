#include "pkg/io/console.hpp"

#include <unistd.h>

#include <atomic>
#include <mutex>

#include "pkg/io/write_all.hpp"

namespace console {
namespace {

// Held for the whole of each text.
std::mutex lock;
std::atomic<bool> writing = false;
std::atomic<void (*)()> endAfterWrite = nullptr;

static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<void (*)()>::is_always_lock_free);

int writeLocked(int fd, std::string_view text) {
  writing = true;
  int err = io::WriteAll(fd, text);
  writing = false;
  if (auto end = endAfterWrite.exchange(nullptr)) end();
  return err;
}

}  // namespace

int Write(int fd, std::string_view text) {
  std::lock_guard guard(lock);
  return writeLocked(fd, text);
}

void WriteLast(int fd, std::string_view text, int status) {
  lock.lock();  // never released: nothing may follow
  (void)writeLocked(fd, text);
  _exit(status);
}

void EndAfterWrite(void (*end)()) {
  endAfterWrite = end;
  // A text that ended meanwhile may have missed the request: take it back
  // and end here, unless the writer has taken it already.
  if (!writing && endAfterWrite.exchange(nullptr) == end) end();
}

bool Writing() { return writing; }

}  // namespace console
