#pragma once

// What the run driver does with each unit.
enum Action : int { kStatus = 1, kPowerOn = 2, kPowerOff = 3, kServe = 4 };
