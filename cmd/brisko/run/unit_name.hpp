#pragma once

#include <string>
#include <string_view>

// Whether a unit's name, decoded as its status block shows it, is the name
// asked for: ASCII letters compared without case, every other byte as it
// is (so "É" and "é" are two names).
bool SameName(std::string_view asked, std::string_view name);

// "the unit is named "NAME", not "ASKED""
std::string OtherName(std::string_view name, std::string_view asked);
