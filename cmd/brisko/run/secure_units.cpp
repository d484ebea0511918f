#include "cmd/brisko/run/secure_units.hpp"

#include "cmd/brisko/config/unit_address.hpp"
#include "pkg/logger/logger.hpp"

SecureUnits::SecureUnits(KeySettings settings, io::Disk& disk)
    : settings_(std::move(settings)),
      trust_(disk, settings_.trustNew ? FirstContact::kTrust : FirstContact::kRefuse,
             settings_.uuid) {}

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

// An address written under keys: names its unit as --address does: to take
// it over, an impostor must take over the address.
bool SecureUnits::keysName(std::string_view address) const {
  for (const auto& entry : settings_.keys) {
    if (entry.first == address) return true;
  }
  return false;
}

brisko::Error SecureUnits::AccessFor(std::string_view address, const daikin::UnitClues& clues,
                                     daikin::http::KeyAccess& out) {
  auto key = keyFor(address, clues.Mac);
  if (!key) {
    return brisko::Error::New(
        "needs the key from its adapter's sticker (--key, or keys: in the configuration file)");
  }
  const bool discovered = clues.Secure.has_value();
  Admission admission = trust_.Admit(Contact{
      .address = std::string(address),
      .mac = NormalizedMac(clues.Mac).value_or(""),
      .named = !discovered || keysName(address),
  });
  if (admission.refused) return admission.refused;
  out.key = *key;
  out.uuid = std::move(admission.uuid);
  out.checkCertificate = std::move(admission.checkCertificate);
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

brisko::Error SecureUnits::RefusalFor(std::string_view address, std::string_view mac) {
  Admission admission = trust_.Admit(Contact{
      .address = std::string(address),
      .mac = NormalizedMac(mac).value_or(""),
      .named = keysName(address),
  });
  return admission.refused;
}
