#pragma once

#include "api/daikin.hpp"

// Makes the unit's handle write a debug line for each retry of a request
// (--verbose).
void TellRetries(daikin::Daikin& unit);
