#include "cmd/brisko/trust/terminal_uuid.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "pkg/error/system_reason.hpp"
#include "pkg/text/hex.hpp"
#include "pkg/text/quote.hpp"
#include "pkg/text/uuid.hpp"

namespace {

using brisko::Error;

// A UUID and its line end, with room for blanks around it.
constexpr size_t kMaxFileBytes = 256;

std::string_view trimmed(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  return line;
}

}  // namespace

std::pair<std::string, Error> NewTerminalUuid() {
  std::array<char, 16> bytes{};
  for (size_t filled = 0; filled < bytes.size();) {
    ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0 && errno != EINTR) {
      return {"",
              Error::New("no random bytes for a terminal UUID: " + brisko::SystemReason(errno))};
    }
    if (got > 0) filled += static_cast<size_t>(got);
  }
  return {text::HexBytes({bytes.data(), bytes.size()}), {}};
}

std::pair<std::string, Error> LegacyTerminalUuid(io::Disk& disk, const std::string& folder) {
  const std::string path = folder + "/terminal-uuid";
  io::FileRead file = disk.Read(path, kMaxFileBytes, io::Access::kPrivate);
  if (file.missing) return {"", {}};
  if (file.err) return {"", file.err};
  std::string_view content = file.content;
  auto uuid = text::NormalizedUuid(trimmed(content.substr(0, content.find('\n'))));
  if (!uuid) {
    return {"", Error::New(text::Quote(path) +
                           ": line 1 is no terminal UUID (32 hex digits); delete the file, and "
                           "the units registered with it are registered anew with their key")};
  }
  return {*uuid, {}};
}
