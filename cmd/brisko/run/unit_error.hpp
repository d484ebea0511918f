#pragma once

// Error lines about one unit, each naming the unit.

#include <string>
#include <string_view>

#include "pkg/error/error.hpp"

// The text of a failure of the unit at address, naming it: an error that
// names its unit already (the library's request failures, `Get
// "http://ADDR/PATH": ...`, and "ADDR answers neither ...") stays as it is;
// any other gets "ADDR: " in front. The error says which it is, not its
// text, so a unit's own text that looks like a request names nothing.
std::string UnitError(std::string_view address, const brisko::Error& err);

// The same for a text of the tool's own, which never names the unit.
std::string UnitError(std::string_view address, std::string_view text);
