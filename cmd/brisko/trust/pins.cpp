#include "cmd/brisko/trust/pins.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "cmd/brisko/config/unit_address.hpp"
#include "pkg/text/hex.hpp"
#include "pkg/text/uuid.hpp"

namespace {

using brisko::Error;

constexpr size_t kFingerprintDigits = 64;
constexpr std::string_view kUnknown = "-";
constexpr std::string_view kHeader =
    "# Secure units brisko trusts, one a line: address, MAC, SHA-256 of the\n"
    "# certificate, terminal UUID (\"-\": not known). Delete a unit's line\n"
    "# when its adapter is replaced.\n";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  for (size_t at = 0; at < line.size();) {
    if (isBlank(line[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < line.size() && !isBlank(line[end])) ++end;
    fields.push_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

// 64 hex digits, or 32 pairs joined by ":", in either case.
std::optional<std::string> fingerprintOf(std::string_view text) {
  std::string digits;
  bool colons = text.size() == kFingerprintDigits / 2 * 3 - 1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (colons && i % 3 == 2) {
      if (text[i] != ':') return std::nullopt;
      continue;
    }
    if (text::HexDigit(text[i]) < 0) return std::nullopt;
    digits += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  }
  if (digits.size() != kFingerprintDigits) return std::nullopt;
  return digits;
}

Error badLine(size_t number, std::string_view expected) {
  return Error::New(fmt::format("line {}: {}", number, expected));
}

// "ADDRESS MAC FINGERPRINT UUID", or the two fields of the old form.
Error readLine(std::string_view line, size_t number, Pin& pin) {
  std::vector<std::string_view> fields = fieldsOf(line);
  if (fields.size() != 2 && fields.size() != 4) {
    return badLine(number, fmt::format("{} field{} where an address, a MAC, a SHA-256 fingerprint "
                                       "and a UUID were expected",
                                       fields.size(), fields.size() == 1 ? "" : "s"));
  }
  const bool old = fields.size() == 2;
  std::string_view address = fields[0];
  if (address != kUnknown && CheckUnitAddress(address)) {
    return badLine(number, "the first field is no unit address");
  }
  pin.address = address == kUnknown ? "" : std::string(address);
  if (!old && fields[1] != kUnknown) {
    auto mac = NormalizedMac(fields[1]);
    if (!mac) return badLine(number, "the second field is no MAC (12 hex digits)");
    pin.mac = *mac;
  }
  auto fingerprint = fingerprintOf(fields[old ? 1 : 2]);
  if (!fingerprint) {
    return badLine(number, fmt::format("the {} field is no SHA-256 fingerprint (64 hex digits)",
                                       old ? "second" : "third"));
  }
  pin.fingerprint = *fingerprint;
  if (!old && fields[3] != kUnknown) {
    auto uuid = text::NormalizedUuid(fields[3]);
    if (!uuid) return badLine(number, "the fourth field is no UUID (32 hex digits)");
    pin.uuid = *uuid;
  }
  if (pin.address.empty() && pin.mac.empty()) {
    return badLine(number, "neither an address nor a MAC names the unit");
  }
  return {};
}

std::string orUnknown(const std::string& field) {
  return field.empty() ? std::string(kUnknown) : field;
}

}  // namespace

std::pair<std::vector<Pin>, Error> ReadPins(std::string_view content) {
  std::vector<Pin> pins;
  for (size_t number = 1; !content.empty(); ++number) {
    size_t end = std::min(content.find('\n'), content.size());
    std::string_view line = content.substr(0, end);
    content.remove_prefix(std::min(end + 1, content.size()));
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::vector<std::string_view> fields = fieldsOf(line);
    if (fields.empty() || fields[0].starts_with('#')) continue;
    Pin pin;
    if (auto err = readLine(line, number, pin)) return {{}, err};
    pins.push_back(std::move(pin));
  }
  return {std::move(pins), {}};
}

std::string WritePins(const std::vector<Pin>& pins) {
  std::string content(kHeader);
  for (const Pin& pin : pins) {
    content += fmt::format("{} {} {} {}\n", orUnknown(pin.address), orUnknown(pin.mac),
                           pin.fingerprint, orUnknown(pin.uuid));
  }
  return content;
}
