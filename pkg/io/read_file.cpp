#include "pkg/io/read_file.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>

#include "pkg/io/file_rules.hpp"
#include "pkg/text/quote.hpp"

namespace io::detail {
namespace {

using Clock = std::chrono::steady_clock;

// Reads fd to its end, at most maxBytes, into out; errno of the failure, or
// EFBIG past the bound, or ETIME when a pipe keeps its bytes past the
// deadline. The descriptor is non-blocking: a pipe or a device that has
// nothing yet is waited for with poll, within the deadline.
int readAll(int fd, std::size_t maxBytes, std::string& out) {
  const auto deadline = Clock::now() + kReadTimeLimit;
  std::array<char, 4096> buffer;
  for (;;) {
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd ready{fd, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) == 0) {
        return ETIME;
      }
      continue;
    }
    if (got < 0) return errno;
    if (got == 0) return 0;
    if (out.size() + static_cast<std::size_t>(got) > maxBytes) return EFBIG;
    out.append(buffer.data(), static_cast<std::size_t>(got));
  }
}

FileRead failed(brisko::Error err, bool missing = false) {
  FileRead read;
  read.err = std::move(err);
  read.missing = missing;
  return read;
}

FileRead readOpened(int fd, const std::string& path, std::size_t maxBytes) {
  FileRead read;
  if (int errnum = readAll(fd, maxBytes, read.content); errnum != 0) {
    if (errnum == ETIME) {
      return failed(brisko::Error::New(fmt::format("cannot read {}: no bytes for {}s",
                                                   text::Quote(path), kReadTimeLimit.count())));
    }
    return failed(SystemFault("read", path, errnum));
  }
  return read;
}

// A file the user named: through links; a folder is refused as the read
// would refuse it, anything else is read within the bounds. O_NONBLOCK so
// that opening a FIFO does not wait for a writer.
FileRead readNamed(const std::string& path, std::size_t maxBytes) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) return failed(SystemFault("read", path, errno), errno == ENOENT);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return failed(SystemFault("read", path, errno));
  if (S_ISDIR(info.st_mode)) return failed(SystemFault("read", path, EISDIR));
  return readOpened(fd.get(), path, maxBytes);
}

}  // namespace

FileRead ReadPrivateIn(int folderFd, const std::string& path, const std::string& name,
                       std::size_t maxBytes) {
  // Looked at before it is opened, so that a device is never opened at all.
  struct stat before {};
  if (::fstatat(folderFd, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) {
    return failed(SystemFault("read", path, errno), errno == ENOENT);
  }
  if (!S_ISREG(before.st_mode)) {
    return failed(brisko::Error::New(
        fmt::format("{} is {}, not a regular file", text::Quote(path), KindOf(before.st_mode))));
  }
  if (auto err = CheckOwnerAndMode(before, path)) return failed(err);
  UniqueFd fd(
      ::openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!fd) return failed(SystemFault("read", path, errno), errno == ENOENT);
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return failed(SystemFault("read", path, errno));
  if (opened.st_dev != before.st_dev || opened.st_ino != before.st_ino) {
    return failed(brisko::Error::New(
        fmt::format("cannot read {}: it was replaced while it was opened", text::Quote(path))));
  }
  return readOpened(fd.get(), path, maxBytes);
}

FileRead ReadFile(const std::string& path, std::size_t maxBytes, Access access) {
  if (access == Access::kNamed) return readNamed(path, maxBytes);
  auto [folderPath, name] = SplitPath(path);
  auto [folder, err] = OpenPrivateFolder(folderPath);
  if (err) return failed(err);
  return ReadPrivateIn(folder.get(), path, name, maxBytes);
}

}  // namespace io::detail
