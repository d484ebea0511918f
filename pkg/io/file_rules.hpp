#pragma once

// The rules a file of the tool's state and its folder must keep, and the
// descriptors the file operations hold while they work.

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <utility>

#include "pkg/error/error.hpp"

namespace io::detail {

// A descriptor closed when it goes out of scope; -1 holds none.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// `cannot VERB "PATH": REASON`, REASON the errno's text in lower case.
brisko::Error SystemFault(std::string_view verb, const std::string& path, int errnum);

// Whether what info describes belongs to the user (or root) and no one else
// may write to it: `"PATH" belongs to uid 1001, not to you (uid 1000)`,
// `"PATH" is writable by others (mode 0777)`.
brisko::Error CheckOwnerAndMode(const struct stat& info, const std::string& path);

// What kind of file a mode is, as the refusals name it: "a FIFO", "a
// socket", "a character device", "a block device", "a folder", "a symbolic
// link", "a regular file".
std::string_view KindOf(mode_t mode);

// The folder at path opened without following a link at its last step,
// its owner and mode checked.
std::pair<UniqueFd, brisko::Error> OpenPrivateFolder(const std::string& path);

// The folder and the name of a path ("/a/b" -> "/a", "b"; "b" -> ".", "b").
std::pair<std::string, std::string> SplitPath(const std::string& path);

}  // namespace io::detail
