#pragma once

// Which secure unit may be sent the key and a terminal UUID, and which
// UUID: the one decision, asked of every secure unit before anything that
// carries either goes to it, by a run or by a service that keeps units for
// days.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cmd/brisko/trust/known_units.hpp"
#include "pkg/error/error.hpp"
#include "pkg/io/disk.hpp"

// What is known of a secure unit before brisko speaks to it.
struct Contact {
  std::string address;  // as its requests name it
  std::string mac;      // from its discovery answer, 12 upper-case hex digits; empty: not known
  // The user named it: by --address or address:, or its address under keys:.
  bool named = false;
};

// Whether a unit met for the first time through discovery is trusted.
enum class FirstContact {
  kRefuse,  // the default, and a service's always
  kTrust,   // --trust-new
};

// What a secure unit is let in with.
struct Admission {
  // Why it gets no request at all; the text of its error line. When set,
  // nothing else here holds.
  brisko::Error refused;
  // The terminal UUID it is to be given.
  std::string uuid;
  // Called with the SHA-256 fingerprint of every certificate the unit shows
  // (each handshake, a renegotiation's too), before any request goes out
  // on it: the unit's pin must match, or, for a unit admitted as met for
  // the first time, is made now. An error refuses the connection.
  std::function<brisko::Error(std::string_view fingerprint)> checkCertificate;
};

class UnitTrust {
 public:
  // The state folder is asked for and read at the first Admit, so that a
  // run without a secure unit touches none of it. commonUuid: the file's
  // uuid:, given to every unit; empty: each unit's own.
  UnitTrust(io::Disk& disk, FirstContact firstContact, std::string commonUuid);
  ~UnitTrust();

  // The decision for one unit: trusted when its certificate is to match its
  // pin (by MAC, or by address), or when it has none and the user named
  // it or the run trusts new units; otherwise refused before any
  // connection: "a secure unit met for the first time; run once with
  // --trust-new to trust it (or name it with --address)". A fault of the
  // state folder or its files refuses every unit with its line.
  Admission Admit(const Contact& contact);

 private:
  brisko::Error load();
  brisko::Error check(const Contact& contact, const std::string& uuid,
                      std::string_view fingerprint);

  io::Disk& disk_;
  FirstContact firstContact_;
  std::string commonUuid_;
  std::optional<brisko::Error> loaded_;
  std::unique_ptr<KnownUnits> known_;
};
