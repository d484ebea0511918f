#pragma once

#include <string_view>

// The one writer of standard output and standard error: every text goes out
// whole by write(2), nothing waits in a buffer when the process ends by
// _exit, and no text of one stream lands inside a text of the other, however
// large it is. A signal handler may ask it to end the process once the text
// under way has gone out.
namespace console {

// Writes text to fd (1 or 2) in one piece, under the one lock of both
// streams. Gives 0, or the errno of the write that failed.
[[nodiscard]] int Write(int fd, std::string_view text);

// Writes text like Write and ends the process with status, still holding
// the lock, so that nothing can follow it.
[[noreturn]] void WriteLast(int fd, std::string_view text, int status);

// For a signal handler (async-signal-safe): calls end at once when no text
// is being written, or else, and then returns, as soon as the text under
// way has been written. end must not return.
void EndAfterWrite(void (*end)());

// Whether a text is being written (async-signal-safe).
bool Writing();

}  // namespace console
