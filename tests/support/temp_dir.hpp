#pragma once

#include <filesystem>
#include <string>

namespace support {

// A folder of the test's own under the system's temporary folder, removed
// with everything in it (made writable first) when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes a file of the folder, and gives its path.
  std::string Write(const std::string& name, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

// The whole of a file, byte for byte; empty when it cannot be read.
std::string FileText(const std::filesystem::path& file);

}  // namespace support
