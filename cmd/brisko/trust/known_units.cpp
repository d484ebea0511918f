#include "cmd/brisko/trust/known_units.hpp"

#include <algorithm>

#include "cmd/brisko/trust/terminal_uuid.hpp"
#include "pkg/text/quote.hpp"

namespace {

using brisko::Error;

// A line per unit: far more than a house has.
constexpr size_t kMaxFileBytes = 1 << 20;

bool needsLegacyUuid(const std::vector<Pin>& pins) {
  return std::any_of(pins.begin(), pins.end(), [](const Pin& pin) { return pin.uuid.empty(); });
}

const Pin* findIn(const std::vector<Pin>& pins, std::string_view address, std::string_view mac) {
  if (!mac.empty()) {
    auto byMac = std::find_if(pins.begin(), pins.end(), [&](const Pin& p) { return p.mac == mac; });
    if (byMac != pins.end()) return &*byMac;
  }
  auto byAddress = std::find_if(pins.begin(), pins.end(), [&](const Pin& p) {
    return p.address == address && (p.mac.empty() || mac.empty() || p.mac == mac);
  });
  return byAddress == pins.end() ? nullptr : &*byAddress;
}

}  // namespace

KnownUnits::KnownUnits(io::Disk& disk, std::string folder)
    : disk_(disk), folder_(std::move(folder)), path_(folder_ + "/known-units") {}

Error KnownUnits::Load() {
  if (loaded_) return *loaded_;
  loaded_ = Error();
  io::FileRead file = disk_.Read(path_, kMaxFileBytes, io::Access::kPrivate);
  if (file.err && !file.missing) return *(loaded_ = file.err);
  auto [pins, err] = ReadPins(file.content);
  if (err) return *(loaded_ = Error::New(text::Quote(path_) + ": " + err.Message()));
  if (needsLegacyUuid(pins)) {
    auto [uuid, uuidErr] = LegacyTerminalUuid(disk_, folder_);
    if (uuidErr) return *(loaded_ = uuidErr);
    legacyUuid_ = std::move(uuid);
  }
  for (Pin& pin : pins) {
    if (pin.uuid.empty()) pin.uuid = legacyUuid_;
  }
  pins_ = std::move(pins);
  return {};
}

const Pin* KnownUnits::Find(std::string_view address, std::string_view mac) const {
  return findIn(pins_, address, mac);
}

std::vector<Pin> KnownUnits::merged(std::vector<Pin> now, const Pin& pin) const {
  std::vector<Pin> out;
  for (Pin& old : now) {
    if (old.uuid.empty()) old.uuid = legacyUuid_;
    if (!pin.mac.empty() && old.mac == pin.mac) continue;
    if (!pin.address.empty() && old.address == pin.address) {
      if (old.mac.empty() || old.mac == pin.mac) continue;
      old.address.clear();
    }
    out.push_back(std::move(old));
  }
  out.push_back(pin);
  return out;
}

Error KnownUnits::Remember(const Pin& pin) {
  std::vector<Pin> written;
  Error err = disk_.Update(path_, kMaxFileBytes, [&](std::string_view now) {
    auto [pins, readErr] = ReadPins(now);
    if (readErr) {
      return std::pair(std::string(), Error::New(text::Quote(path_) + ": " + readErr.Message()));
    }
    // Another run may have pinned the unit since this one read the file:
    // its pin stands against a certificate that is not the same.
    if (const Pin* meanwhile = findIn(pins, pin.address, pin.mac);
        meanwhile != nullptr && meanwhile->fingerprint != pin.fingerprint) {
      return std::pair(std::string(),
                       Error::New("another run pinned another certificate for the unit in " +
                                  text::Quote(path_)));
    }
    written = merged(std::move(pins), pin);
    return std::pair(WritePins(written), Error());
  });
  if (err) return Error::New("cannot remember the unit's certificate: " + err.Message());
  pins_ = std::move(written);
  return {};
}
