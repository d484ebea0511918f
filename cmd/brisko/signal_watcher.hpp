#pragma once

// Blocks SIGINT and SIGTERM in the calling thread, and so in every thread it
// starts later, and starts a detached thread that takes the first of them with
// sigwait, writes "Terminated via Signal. Shutting down..." unless quiet, and
// ends the process with status 0 within a second and a half, leaving the line
// out when standard output or the console log's lock is blocked. Call it
// before any other thread exists.
void StartSignalWatcher(bool quiet);
