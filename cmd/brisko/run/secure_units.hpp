#pragma once

// The units that need a key: which they are, the key that opens each, and
// what lets them in (the terminal UUID, the certificate first seen).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/kinds.hpp"
#include "cmd/brisko/trust/known_units.hpp"
#include "pkg/error/error.hpp"

// What the command line and the configuration file say about keys.
struct KeySettings {
  // --key, else the file's key: tried on every unit without a key of its own.
  std::string key;
  // The file's keys:, unit address or MAC to key, checked when read.
  std::vector<std::pair<std::string, std::string>> keys;
  // The file's uuid:, 32 lower-case hex digits; empty: the state folder's.
  std::string uuid;
  // --verbose: a debug line for each registration.
  bool verbose = false;
};

// The library asks it for the units of the secure kind.
class SecureUnits final : public daikin::KeyRing {
 public:
  explicit SecureUnits(KeySettings settings);

  // Whether the unit of --address (or the file's address) is spoken to over
  // HTTPS: a key is given, or keys: names the address.
  bool HasKeyFor(std::string_view address) const override;

  // A secure unit's key, the UUID and the certificate check; the error,
  // when there is none to give, is the text of its error line ("needs the
  // key from its adapter's sticker (...)"). The UUID and the known
  // certificates are read from the state folder at the first unit.
  brisko::Error AccessFor(std::string_view address, std::string_view mac,
                          daikin::http::KeyAccess& out) override;

 private:
  std::optional<std::string> keyFor(std::string_view address, std::string_view mac) const;
  brisko::Error loadState();

  KeySettings settings_;
  std::optional<brisko::Error> stateLoaded_;
  std::unique_ptr<KnownUnits> known_;
};
