#include "pkg/io/file_rules.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>

#include "pkg/error/system_reason.hpp"
#include "pkg/text/quote.hpp"

namespace io::detail {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

brisko::Error SystemFault(std::string_view verb, const std::string& path, int errnum) {
  return brisko::Error::New(
      fmt::format("cannot {} {}: {}", verb, text::Quote(path), brisko::SystemReason(errnum)));
}

brisko::Error CheckOwnerAndMode(const struct stat& info, const std::string& path) {
  // Root may own it too, as ssh allows: root can write anywhere anyway.
  const uid_t user = ::geteuid();
  if (info.st_uid != user && info.st_uid != 0) {
    return brisko::Error::New(fmt::format("{} belongs to uid {}, not to you (uid {})",
                                          text::Quote(path), info.st_uid, user));
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return brisko::Error::New(fmt::format("{} is writable by others (mode {:04o})",
                                          text::Quote(path),
                                          static_cast<unsigned>(info.st_mode & 07777)));
  }
  return {};
}

std::string_view KindOf(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "no file";
}

std::pair<UniqueFd, brisko::Error> OpenPrivateFolder(const std::string& path) {
  UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) {
    int errnum = errno;
    struct stat info {};
    // A link or a file where the folder should be: say which.
    if ((errnum == ELOOP || errnum == ENOTDIR) && ::lstat(path.c_str(), &info) == 0 &&
        !S_ISDIR(info.st_mode)) {
      return {UniqueFd(), brisko::Error::New(fmt::format("{} is {}, not a folder",
                                                         text::Quote(path), KindOf(info.st_mode)))};
    }
    return {UniqueFd(), SystemFault("open", path, errnum)};
  }
  struct stat info {};
  if (::fstat(folder.get(), &info) != 0) return {UniqueFd(), SystemFault("open", path, errno)};
  if (auto err = CheckOwnerAndMode(info, path)) return {UniqueFd(), err};
  return {std::move(folder), brisko::Error()};
}

std::pair<std::string, std::string> SplitPath(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace io::detail
