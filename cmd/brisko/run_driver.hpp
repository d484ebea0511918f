#pragma once

// What the run driver does with each unit.
enum Action : int { kStatus = 1, kPowerOn = 2, kPowerOff = 3 };

// At most this many units are read or switched at once; each unit still gets
// one request at a time over its one connection.
inline constexpr int kUnitsAtOnce = 16;

// Carries out one subcommand over all units, side by side, and ends the
// process with _exit; it never returns. The status is 1 when an on/off unit
// could not be read or switched or output could not be written, else 0 (for
// status, whatever its reads gave). A fatal failure before the units ends the
// process with 1 at once, a signal with 0.
void runBriskoCmd(int action);
