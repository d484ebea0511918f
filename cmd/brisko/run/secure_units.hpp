#pragma once

// The units that need a key: which they are, the key that opens each, and
// what lets them in (the trust decision of trust/unit_trust).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/kinds.hpp"
#include "cmd/brisko/trust/unit_trust.hpp"
#include "pkg/error/error.hpp"
#include "pkg/io/disk.hpp"

// What the command line and the configuration file say about keys.
struct KeySettings {
  // --key, else the file's key: tried on every unit without a key of its own.
  std::string key;
  // The file's keys:, unit address or MAC to key, checked when read.
  std::vector<std::pair<std::string, std::string>> keys;
  // The file's uuid:, 32 lower-case hex digits, for every unit; empty: each
  // unit's own.
  std::string uuid;
  // --trust-new: units met for the first time through discovery are
  // trusted and remembered.
  bool trustNew = false;
  // --verbose: a debug line for each registration.
  bool verbose = false;
};

// The library asks it for the units of the secure kind.
class SecureUnits final : public daikin::KeyRing {
 public:
  explicit SecureUnits(KeySettings settings, io::Disk& disk = io::SystemDisk());

  // Whether the unit of --address (or the file's address) is spoken to over
  // HTTPS: a key is given, or keys: names the address.
  bool HasKeyFor(std::string_view address) const override;

  // A secure unit's key, its UUID and the check of its certificate, once
  // its key is known and the trust decision lets it in; else the text of its
  // error line ("needs the key from its adapter's sticker (...)", or the
  // decision's refusal). A unit whose clues hold no discovery answer was
  // given by --address or address:, and so named by the user.
  brisko::Error AccessFor(std::string_view address, const daikin::UnitClues& clues,
                          daikin::http::KeyAccess& out) override;

  // The trust decision's refusal of a secure unit that discovery found at
  // address with mac, asked before anything is sent to it, so that a
  // service can list the units it does not let in; none for a unit that
  // would be let in.
  brisko::Error RefusalFor(std::string_view address, std::string_view mac);

 private:
  std::optional<std::string> keyFor(std::string_view address, std::string_view mac) const;
  bool keysName(std::string_view address) const;

  KeySettings settings_;
  UnitTrust trust_;
};
