#include "pkg/io/update_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <thread>

#include "pkg/io/file_rules.hpp"
#include "pkg/io/read_file.hpp"
#include "pkg/io/write_all.hpp"
#include "pkg/text/hex.hpp"
#include "pkg/text/quote.hpp"

namespace io::detail {
namespace {

using namespace std::chrono_literals;

// Names tried for a draft before giving up: each is new at random, so a
// name taken (by a draft of another run, or a planted file) costs a try.
constexpr int kDraftTries = 16;
constexpr auto kLockPoll = 10ms;

// Turns with other runs that update files of the same folder, so that one
// run's change is not lost under another's rewrite. The lock is the
// folder's own (flock on its descriptor), released when that is closed.
brisko::Error lockFolder(int folderFd, const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  for (;;) {
    if (::flock(folderFd, LOCK_EX | LOCK_NB) == 0) return {};
    if (errno != EWOULDBLOCK && errno != EINTR) return SystemFault("write", path, errno);
    if (std::chrono::steady_clock::now() >= deadline) {
      return brisko::Error::New(
          fmt::format("cannot write {}: another run kept its folder locked for {}s",
                      text::Quote(path), kLockWait.count()));
    }
    std::this_thread::sleep_for(kLockPoll);
  }
}

std::string randomSuffix() {
  std::array<char, 6> bytes{};
  for (size_t filled = 0; filled < bytes.size();) {
    ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0 && errno != EINTR) break;
    if (got > 0) filled += static_cast<size_t>(got);
  }
  return text::HexBytes({bytes.data(), bytes.size()});
}

// A new file beside name, made by this call alone: O_EXCL and O_NOFOLLOW,
// so that nothing planted under the draft's name is written through.
std::pair<UniqueFd, std::string> makeDraft(int folderFd, const std::string& name) {
  for (int attempt = 0; attempt < kDraftTries; ++attempt) {
    std::string draft = "." + name + "." + randomSuffix();
    UniqueFd fd(::openat(folderFd, draft.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd) return {std::move(fd), std::move(draft)};
    if (errno != EEXIST) break;
  }
  return {UniqueFd(), std::string()};
}

brisko::Error writeThrough(int folderFd, const std::string& path, const std::string& name,
                           std::string_view content) {
  auto [draft, draftName] = makeDraft(folderFd, name);
  if (!draft) return SystemFault("write", path, errno);
  int errnum = WriteAll(draft.get(), content);
  if (errnum == 0 && ::fsync(draft.get()) != 0) errnum = errno;
  if (errnum == 0 && ::renameat(folderFd, draftName.c_str(), folderFd, name.c_str()) != 0) {
    errnum = errno;
  }
  if (errnum != 0) {
    ::unlinkat(folderFd, draftName.c_str(), 0);
    return SystemFault("write", path, errnum);
  }
  // The rename itself on the disk, so that a crash does not bring the old
  // file back after the new one was used.
  ::fsync(folderFd);
  return {};
}

}  // namespace

brisko::Error UpdateFile(const std::string& path, std::size_t maxBytes, const FileChange& change) {
  auto [folderPath, name] = SplitPath(path);
  auto [folder, err] = OpenPrivateFolder(folderPath);
  if (err) return err;
  if (auto locked = lockFolder(folder.get(), path)) return locked;
  FileRead now = ReadPrivateIn(folder.get(), path, name, maxBytes);
  if (now.err && !now.missing) return now.err;
  auto [content, refused] = change(now.content);
  if (refused) return refused;
  if (!now.missing && content == now.content) return {};
  return writeThrough(folder.get(), path, name, content);
}

}  // namespace io::detail
