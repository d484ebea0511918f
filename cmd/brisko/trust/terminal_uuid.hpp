#pragma once

// The UUIDs by which the adapters that need a key know this user's brisko
// (the X-Daikin-uuid header). Once registered, a UUID opens its unit as the
// key does, so none is ever printed.

#include <string>
#include <utility>

#include "pkg/error/error.hpp"
#include "pkg/io/disk.hpp"

// A new UUID from 16 random bytes, as 32 lower-case hex digits, one for
// each unit. Random rather than derived from the machine's id: whatever a
// UUID is derived from, every user of the machine can read, and so could
// compute another user's UUID, which is as good as the key. One UUID per
// unit, so that a UUID that reached the wrong host opens no other unit.
std::pair<std::string, brisko::Error> NewTerminalUuid();

// The one UUID that served every unit before each unit had its own, kept in
// folder/terminal-uuid (the first line; blanks and a CR around it are
// taken); empty when there is no such file. The units that were registered
// with it keep it: their lines in known-units say no UUID.
std::pair<std::string, brisko::Error> LegacyTerminalUuid(io::Disk& disk, const std::string& folder);
