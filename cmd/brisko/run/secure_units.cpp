#include "cmd/brisko/run/secure_units.hpp"

#include "cmd/brisko/config/unit_address.hpp"
#include "cmd/brisko/trust/state_dir.hpp"
#include "cmd/brisko/trust/terminal_uuid.hpp"
#include "pkg/logger/logger.hpp"

SecureUnits::SecureUnits(KeySettings settings) : settings_(std::move(settings)) {}

bool SecureUnits::HasKeyFor(std::string_view address) const {
  return keyFor(address, {}).has_value();
}

std::optional<std::string> SecureUnits::keyFor(std::string_view address,
                                               std::string_view mac) const {
  auto unitMac = NormalizedMac(mac);
  for (const auto& [unit, key] : settings_.keys) {
    if (unit == address) return key;
    if (auto entryMac = NormalizedMac(unit); entryMac && entryMac == unitMac) return key;
  }
  if (!settings_.key.empty()) return settings_.key;
  return std::nullopt;
}

brisko::Error SecureUnits::loadState() {
  auto [folder, err] = StateDir();
  if (err) return err;
  if (settings_.uuid.empty()) {
    auto [uuid, uuidErr] = TerminalUuid(folder);
    if (uuidErr) return uuidErr;
    settings_.uuid = std::move(uuid);
  }
  known_ = std::make_unique<KnownUnits>(folder + "/known-units");
  return {};
}

brisko::Error SecureUnits::AccessFor(std::string_view address, std::string_view mac,
                                     daikin::http::KeyAccess& out) {
  auto key = keyFor(address, mac);
  if (!key) {
    return brisko::Error::New(
        "needs the key from its adapter's sticker (--key, or keys: in the configuration file)");
  }
  if (!stateLoaded_) stateLoaded_ = loadState();
  if (*stateLoaded_) return *stateLoaded_;
  KnownUnits* known = known_.get();
  out.key = *key;
  out.uuid = settings_.uuid;
  out.checkCertificate = [known, unit = std::string(address)](std::string_view fingerprint) {
    return known->Check(unit, fingerprint);
  };
  if (settings_.verbose) {
    out.onRegistered = [unit = std::string(address)] {
      logger::Debugf("{}: registered with the key of its adapter", unit);
    };
    out.onHandshake = [unit = std::string(address)](const daikin::http::Handshake& made) {
      logger::Debugf("{}: TLS handshake {}", unit, made.String());
    };
  }
  return {};
}
