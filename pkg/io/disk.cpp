#include "pkg/io/disk.hpp"

#include "pkg/io/private_folders.hpp"
#include "pkg/io/read_file.hpp"
#include "pkg/io/update_file.hpp"

namespace io {
namespace {

class SystemFiles final : public Disk {
 public:
  FileRead Read(const std::string& path, std::size_t maxBytes, Access access) override {
    return detail::ReadFile(path, maxBytes, access);
  }
  brisko::Error Update(const std::string& path, std::size_t maxBytes,
                       const FileChange& change) override {
    return detail::UpdateFile(path, maxBytes, change);
  }
  brisko::Error MakePrivateFolders(const std::string& path) override {
    return detail::MakePrivateFolders(path);
  }
};

}  // namespace

Disk& SystemDisk() {
  static SystemFiles disk;
  return disk;
}

}  // namespace io
