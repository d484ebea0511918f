#pragma once

#include "api/daikin.hpp"

// Makes the unit's handle write a debug line for each retry of a request
// and for its registration with an adapter's key (--verbose).
void TellRetriesAndRegistration(daikin::Daikin& unit);
