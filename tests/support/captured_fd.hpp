#pragma once

#include <stdio.h>
#include <unistd.h>

#include <string>

namespace support {

// Points a descriptor (1 for the console log, 2 for its Error lines) at a
// temporary file from construction until Finish, which gives back what was
// written to it.
class CapturedFd {
 public:
  explicit CapturedFd(int fd) : fd_(fd) {
    fflush(fd == 1 ? stdout : stderr);
    file_ = tmpfile();
    saved_ = dup(fd);
    if (file_ != nullptr && saved_ >= 0) dup2(fileno(file_), fd_);
  }
  ~CapturedFd() {
    Restore();
    if (file_ != nullptr) fclose(file_);
  }
  CapturedFd(const CapturedFd&) = delete;
  CapturedFd& operator=(const CapturedFd&) = delete;

  std::string Finish() {
    Restore();
    std::string text;
    if (file_ == nullptr) return "(the descriptor could not be captured)";
    rewind(file_);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, n);
    return text;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    dup2(saved_, fd_);
    close(saved_);
    saved_ = -1;
  }

  int fd_;
  FILE* file_ = nullptr;
  int saved_ = -1;
};

}  // namespace support
