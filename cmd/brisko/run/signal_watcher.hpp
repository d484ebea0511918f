#pragma once

// Makes SIGINT and SIGTERM end the process with status 0 within a second
// and a half, whatever the event loop and standard output are doing: a text
// being written gets a second to go out whole, then "Terminated via Signal.
// Shutting down..." is written unless quiet, where the log's informative
// lines go (left out when that stream takes nothing, or the text did not go
// out in time), and the process ends.
// The handler needs nothing of the loop, so that a loop held up in a write
// to a reader that has stopped reading still ends. Only the first signal
// counts.
void StartSignalWatcher(bool quiet);
