#include "cmd/brisko/run/secure_units.hpp"

#include "cmd/brisko/config/unit_address.hpp"

SecureUnits::SecureUnits(KeySettings settings, io::Disk& disk)
    : settings_(std::move(settings)),
      trust_(disk, settings_.trustNew ? FirstContact::kTrust : FirstContact::kRefuse,
             settings_.uuid) {}

bool SecureUnits::NeedsHttps(std::string_view address) const {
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

brisko::Error SecureUnits::Admit(daikin::Daikin& unit, std::string_view mac, bool named) {
  auto key = keyFor(unit.Address, mac);
  if (!key) {
    return brisko::Error::New(
        "needs the key from its adapter's sticker (--key, or keys: in the configuration file)");
  }
  Admission admission = trust_.Admit(Contact{
      .address = unit.Address,
      .mac = NormalizedMac(mac).value_or(""),
      .named = named || keysName(unit.Address),
  });
  if (admission.refused) return admission.refused;
  unit.Access.key = *key;
  unit.Access.uuid = std::move(admission.uuid);
  unit.Access.checkCertificate = std::move(admission.checkCertificate);
  return {};
}
