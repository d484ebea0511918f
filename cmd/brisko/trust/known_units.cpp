#include "cmd/brisko/trust/known_units.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "pkg/error/system_reason.hpp"
#include "pkg/text/quote.hpp"

namespace {

using brisko::Error;

// A line per unit: far more than a house has.
constexpr size_t kMaxFileBytes = 1 << 20;
constexpr size_t kFingerprintDigits = 64;

bool isFingerprint(std::string_view text) {
  return text.size() == kFingerprintDigits && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace

namespace detail {

Error ParseKnownUnits(std::string_view content,
                      std::map<std::string, std::string, std::less<>>& known) {
  size_t number = 0;
  while (!content.empty()) {
    ++number;
    size_t end = std::min(content.find('\n'), content.size());
    std::string_view line = content.substr(0, end);
    content.remove_prefix(std::min(end + 1, content.size()));
    if (line.empty() || line.starts_with('#')) continue;
    size_t blank = line.find(' ');
    std::string_view address = line.substr(0, blank);
    std::string_view fingerprint =
        blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    if (address.empty() || !isFingerprint(fingerprint)) {
      return Error::New("line " + std::to_string(number) +
                        " is not an address and a SHA-256 fingerprint");
    }
    known.insert_or_assign(std::string(address), std::string(fingerprint));
  }
  return {};
}

}  // namespace detail

Error KnownUnits::load() {
  int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    return Error::New("cannot read " + text::Quote(path_) + ": " + brisko::SystemReason(errno));
  }
  std::string content;
  char buffer[4096];
  int failure = 0;
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failure = errno;
    if (got <= 0) break;
    content.append(buffer, static_cast<size_t>(got));
    if (content.size() > kMaxFileBytes) {
      failure = EFBIG;
      break;
    }
  }
  ::close(fd);
  if (failure != 0) {
    return Error::New("cannot read " + text::Quote(path_) + ": " + brisko::SystemReason(failure));
  }
  if (auto err = detail::ParseKnownUnits(content, known_)) {
    return Error::New(text::Quote(path_) + ": " + err.Message());
  }
  return {};
}

std::pair<bool, Error> KnownUnits::Pinned(std::string_view address) {
  if (!loaded_) loaded_ = load();
  if (*loaded_) return {false, *loaded_};
  return {known_.find(address) != known_.end(), {}};
}

Error KnownUnits::Check(const std::string& address, std::string_view fingerprint) {
  if (!loaded_) loaded_ = load();
  if (*loaded_) return *loaded_;
  if (!isFingerprint(fingerprint)) return Error::New("the unit showed no certificate");
  if (auto known = known_.find(address); known != known_.end()) {
    if (known->second == fingerprint) return {};
    return Error::New("the unit's certificate is not the one it showed before (SHA-256 " +
                      std::string(fingerprint) + "); if its adapter was replaced, delete the " +
                      "line of " + address + " from " + text::Quote(path_));
  }
  // A blank in an address would break the line; no unit address has one.
  if (address.find_first_of(" \n") != std::string::npos) {
    return Error::New("the unit's address cannot be remembered");
  }
  std::string line = address + " " + std::string(fingerprint) + "\n";
  int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  bool written =
      fd >= 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  Error err = written ? Error()
                      : Error::New("cannot remember the unit's certificate in " +
                                   text::Quote(path_) + ": " + brisko::SystemReason(errno));
  if (fd >= 0) ::close(fd);
  if (err) return err;
  known_.emplace(address, fingerprint);
  return {};
}
