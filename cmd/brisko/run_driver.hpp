#pragma once

// What the run driver does with each unit.
enum Action : int { kStatus = 1, kPowerOn = 2, kPowerOff = 3 };

// Carries out one subcommand over all units; returns normally or ends the
// process.
void runBriskoCmd(int action);
