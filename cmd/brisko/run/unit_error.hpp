#pragma once

// Error lines about one unit, each naming the unit.

#include <string>
#include <string_view>

// The text of a failure of the unit at address, naming it: a text that
// begins with the unit's address ("ADDR answers neither ...") or with its
// request (`Get "http://ADDR/PATH": ...`) stays as it is; any other gets
// "ADDR: " in front. Only the start counts, so that a unit's own text
// quoted further on cannot pass for another unit's name.
std::string UnitError(std::string_view address, std::string_view message);
