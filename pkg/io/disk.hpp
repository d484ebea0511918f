#pragma once

// The tool's own files, read and written in one place under one set of
// rules: a bound on every read, the owner and mode of what holds a secret,
// no symbolic link or FIFO taken for a file, and whole-file rewrites that no
// reader ever sees half done. Disk is the seam: the system's, or a test's.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "pkg/error/error.hpp"

namespace io {

// How long a read of a named pipe or device may wait for its bytes.
inline constexpr std::chrono::seconds kReadTimeLimit{10};
// How long an update waits for another run's update of the same folder.
inline constexpr std::chrono::seconds kLockWait{1};

// Whose file a read may take.
enum class Access {
  // A file the user named (a configuration file): read where it is, through
  // symbolic links; a pipe or a device is read within the bound too, without
  // waiting for a writer at the open, and for at most kReadTimeLimit.
  kNamed,
  // A file of the tool's own state, ssh's rules for ~/.ssh: its folder and
  // the file belong to the user (or root) and no one else may write to
  // them; neither is a symbolic link (folders above the folder may be, as
  // systemd makes a dynamic user's StateDirectory), and the file is a
  // regular file, opened without blocking.
  kPrivate,
};

// What a read gave: the bytes, or why not.
struct FileRead {
  std::string content;
  // `cannot read "PATH": REASON` (REASON in lower case), or for a file or
  // folder that breaks the rules `"PATH" is a FIFO, not a regular file`,
  // `"PATH" belongs to uid 1001, not to you (uid 1000)`, `"PATH" is
  // writable by others (mode 0777)`, `"PATH" is a symbolic link, not a
  // regular file`.
  brisko::Error err;
  // The file is not there (its folder is, and passed the rules); err says
  // so too, for a caller that takes no file as an error.
  bool missing = false;
};

// Gives the new content of a file from what it holds now ("" when there is
// none), or an error that leaves the file as it is.
using FileChange = std::function<std::pair<std::string, brisko::Error>(std::string_view now)>;

class Disk {
 public:
  virtual ~Disk() = default;

  // The whole file, at most maxBytes (one more is `file too large`).
  virtual FileRead Read(const std::string& path, std::size_t maxBytes, Access access) = 0;

  // Rewrites a file of the tool's state whole, under kPrivate's rules: reads
  // what it holds (at most maxBytes), asks change for the new content, and
  // when that differs writes it into a draft made exclusively in the same
  // folder (mode 0600, never through a link), syncs it and renames it over
  // the file. Readers see the old file or the new, never a part; runs that
  // update files of one folder at once take turns, each waiting at most
  // kLockWait. Errors read `cannot write "PATH": REASON`, or as Read's.
  virtual brisko::Error Update(const std::string& path, std::size_t maxBytes,
                               const FileChange& change) = 0;

  // The folder at path, made with every missing folder above it (mode
  // 0700), and checked as kPrivate checks a file's folder. Errors read
  // `cannot make "PATH": REASON`, or as Read's.
  virtual brisko::Error MakePrivateFolders(const std::string& path) = 0;
};

// The system's files.
Disk& SystemDisk();

}  // namespace io
