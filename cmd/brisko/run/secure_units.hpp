#pragma once

// The units that need a key: which they are, the key that opens each, and
// what lets them in (the trust decision of trust/unit_trust).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/daikin.hpp"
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
};

class SecureUnits {
 public:
  explicit SecureUnits(KeySettings settings, io::Disk& disk = io::SystemDisk());

  // Whether the unit of --address (or the file's address) is spoken to over
  // HTTPS: a key is given, or keys: names the address.
  bool NeedsHttps(std::string_view address) const;

  // Gives a secure unit its key, its UUID and the check of its certificate,
  // once its key is known and the trust decision lets it in; else the text
  // of its error line ("needs the key from its adapter's sticker (...)",
  // or the decision's refusal). mac is its discovery answer's, as sent;
  // named, whether it was given by --address or address:.
  brisko::Error Admit(daikin::Daikin& unit, std::string_view mac, bool named);

 private:
  std::optional<std::string> keyFor(std::string_view address, std::string_view mac) const;
  bool keysName(std::string_view address) const;

  KeySettings settings_;
  UnitTrust trust_;
};
