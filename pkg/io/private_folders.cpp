#include "pkg/io/private_folders.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "pkg/io/file_rules.hpp"

namespace io::detail {

brisko::Error MakePrivateFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string folder = path.substr(0, slash);
    // One that is there already, made by whoever, is checked below if it is
    // the last; those above it may be anyone's, as /home is root's.
    if (!folder.empty() && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      return SystemFault("make", folder, errno);
    }
    if (slash == std::string::npos) break;
  }
  return OpenPrivateFolder(path).second;
}

}  // namespace io::detail
