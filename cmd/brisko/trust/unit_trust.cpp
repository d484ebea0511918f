#include "cmd/brisko/trust/unit_trust.hpp"

#include <fmt/format.h>

#include "cmd/brisko/trust/state_dir.hpp"
#include "cmd/brisko/trust/terminal_uuid.hpp"
#include "pkg/text/quote.hpp"

namespace {

using brisko::Error;

constexpr size_t kFingerprintDigits = 64;

bool isFingerprint(std::string_view text) {
  return text.size() == kFingerprintDigits &&
         text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

Admission refusedWith(Error err) {
  Admission admission;
  admission.refused = std::move(err);
  return admission;
}

// Which line to delete, in the words of the file.
std::string lineOf(const Pin& pin) { return pin.address.empty() ? pin.mac : pin.address; }

Error otherCertificate(const Pin& pin, const Contact& contact, std::string_view fingerprint,
                       const std::string& path) {
  if (pin.address == contact.address) {
    return Error::New(fmt::format(
        "the unit's certificate is not the one it showed before (SHA-256 {}); if its adapter "
        "was replaced, delete the line of {} from {}",
        fingerprint, lineOf(pin), text::Quote(path)));
  }
  return Error::New(fmt::format(
      "the unit claims the MAC of a known unit ({}{}) but shows another certificate (SHA-256 "
      "{}); if that unit's adapter was replaced, delete the line of {} from {}",
      pin.mac, pin.address.empty() ? "" : ", last at " + pin.address, fingerprint, lineOf(pin),
      text::Quote(path)));
}

}  // namespace

UnitTrust::UnitTrust(io::Disk& disk, FirstContact firstContact, std::string commonUuid)
    : disk_(disk), firstContact_(firstContact), commonUuid_(std::move(commonUuid)) {}

UnitTrust::~UnitTrust() = default;

Error UnitTrust::load() {
  if (!loaded_) {
    auto [folder, err] = StateDir(disk_);
    if (!err) {
      known_ = std::make_unique<KnownUnits>(disk_, folder);
      err = known_->Load();
    }
    loaded_ = err;
  }
  return *loaded_;
}

Admission UnitTrust::Admit(const Contact& contact) {
  if (auto err = load()) return refusedWith(err);
  const Pin* pin = known_->Find(contact.address, contact.mac);
  if (pin == nullptr && !contact.named && firstContact_ == FirstContact::kRefuse) {
    return refusedWith(Error::New(
        "a secure unit met for the first time; run once with --trust-new to trust it (or name "
        "it with --address)"));
  }
  std::string uuid = commonUuid_;
  if (uuid.empty() && pin != nullptr) uuid = pin->uuid;
  if (uuid.empty()) {
    auto [made, err] = NewTerminalUuid();
    if (err) return refusedWith(err);
    uuid = std::move(made);
  }
  Admission admission;
  admission.uuid = uuid;
  admission.checkCertificate = [this, contact, uuid](std::string_view fingerprint) {
    return check(contact, uuid, fingerprint);
  };
  return admission;
}

// Asked again at each certificate rather than decided at Admit: a unit of
// the same run may have pinned the MAC or the address meanwhile, and a
// unit admitted as new is pinned by its first certificate.
Error UnitTrust::check(const Contact& contact, const std::string& uuid,
                       std::string_view fingerprint) {
  if (!isFingerprint(fingerprint)) return Error::New("the unit showed no certificate");
  // A blank would break the line; no unit address has one.
  if (contact.address.find_first_of(" \t\r\n") != std::string::npos) {
    return Error::New("the unit's address cannot be remembered");
  }
  Pin now{contact.address, contact.mac, std::string(fingerprint), uuid};
  const Pin* pin = known_->Find(contact.address, contact.mac);
  if (pin == nullptr) return known_->Remember(now);
  if (pin->fingerprint != fingerprint) {
    return otherCertificate(*pin, contact, fingerprint, known_->Path());
  }
  // Met where it was (or moved, by DHCP), its MAC learnt, its UUID given:
  // the pin follows.
  if (now.mac.empty()) now.mac = pin->mac;
  if (now == *pin) return {};
  return known_->Remember(now);
}
