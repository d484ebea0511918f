#include "cmd/brisko/trust/terminal_uuid.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>

#include "pkg/error/system_reason.hpp"
#include "pkg/text/hex.hpp"
#include "pkg/text/quote.hpp"
#include "pkg/text/uuid.hpp"

namespace {

using brisko::Error;

constexpr size_t kDigits = 32;

Error systemError(std::string_view what, const std::string& path) {
  return Error::New(std::string(what) + " " + text::Quote(path) + ": " +
                    brisko::SystemReason(errno));
}

// The first line of the file, at most a few bytes more than a UUID.
std::pair<std::string, Error> readSmall(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {"", systemError("cannot read", path)};
  std::array<char, 64> buffer;
  ssize_t got;
  do {
    got = ::read(fd, buffer.data(), buffer.size());
  } while (got < 0 && errno == EINTR);
  Error err = got < 0 ? systemError("cannot read", path) : Error();
  ::close(fd);
  if (err) return {"", err};
  std::string text(buffer.data(), static_cast<size_t>(got));
  return {text.substr(0, text.find('\n')), {}};
}

// Empty when the kernel gives no random bytes.
std::string randomUuid() {
  std::array<unsigned char, kDigits / 2> bytes{};
  for (size_t filled = 0; filled < bytes.size();) {
    ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0 && errno != EINTR) return {};
    if (got > 0) filled += static_cast<size_t>(got);
  }
  return text::HexBytes({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

// Writes a new UUID beside path and links it in place, so that a reader
// never sees half a file and of two runs the first one's stands.
Error make(const std::string& path) {
  std::string uuid = randomUuid();
  if (uuid.empty())
    return Error::New(std::string("no random bytes: ") + brisko::SystemReason(errno));
  std::string draft = path + ".new." + std::to_string(::getpid());
  int fd = ::open(draft.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return systemError("cannot write", draft);
  std::string line = uuid + "\n";
  bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  Error err = written && ::fsync(fd) == 0 ? Error() : systemError("cannot write", draft);
  ::close(fd);
  if (!err && ::link(draft.c_str(), path.c_str()) != 0 && errno != EEXIST) {
    err = systemError("cannot write", path);
  }
  ::unlink(draft.c_str());
  return err;
}

}  // namespace

std::pair<std::string, Error> TerminalUuid(const std::string& folder) {
  const std::string path = folder + "/terminal-uuid";
  if (::access(path.c_str(), F_OK) != 0) {
    if (errno != ENOENT) return {"", systemError("cannot read", path)};
    if (auto err = make(path)) return {"", err};
  }
  auto [line, err] = readSmall(path);
  if (err) return {"", err};
  auto uuid = text::NormalizedUuid(line);
  if (!uuid) {
    return {"", Error::New(text::Quote(path) +
                           " holds no terminal UUID: delete it to make a new one (the adapters "
                           "then need their key again)")};
  }
  return {*uuid, {}};
}
