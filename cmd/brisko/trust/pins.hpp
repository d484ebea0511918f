#pragma once

// The known-units file: a line per secure unit brisko trusts, with what it
// pinned of it.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pkg/error/error.hpp"

// One unit brisko trusts: where it was last met, its MAC, the certificate
// it showed first and the terminal UUID it was given.
struct Pin {
  std::string address;      // empty: not known (it moved, and another unit took it)
  std::string mac;          // 12 upper-case hex digits; empty: not known (named by address)
  std::string fingerprint;  // SHA-256 of its certificate, 64 lower-case hex digits
  std::string uuid;         // 32 lower-case hex digits; empty: none yet

  bool operator==(const Pin&) const = default;
};

// The lines of the file: "ADDRESS MAC FINGERPRINT UUID", "-" for an address
// or a MAC not known; lines of two fields, "ADDRESS FINGERPRINT", as brisko
// wrote them when one UUID served every unit, are read with an empty UUID.
// Blanks (spaces, tabs) of any number stand between fields, a line may end
// in CRLF, the last one without a line feed; the hex digits of a MAC, a
// fingerprint (also written with ":" between the bytes, as openssl prints
// it) or a UUID (with or without dashes) may be of either case; empty lines
// and lines that start with "#" are skipped. The error names the first line
// that is none of this and what was expected.
std::pair<std::vector<Pin>, brisko::Error> ReadPins(std::string_view content);

// The file's content for pins, in their order, after a comment line that
// says what the fields are.
std::string WritePins(const std::vector<Pin>& pins);
