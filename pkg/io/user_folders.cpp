#include "pkg/io/user_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace io {
namespace {

std::string home() {
  if (const char* env = std::getenv("HOME"); env != nullptr && env[0] == '/') return env;
  if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr) {
    return user->pw_dir;
  }
  return {};
}

}  // namespace

std::string UserFolder(const char* variable, std::string_view underHome) {
  if (const char* env = std::getenv(variable); env != nullptr && env[0] == '/') return env;
  std::string folder = home();
  if (folder.empty()) return {};
  folder += '/';
  folder += underHome;
  return folder;
}

}  // namespace io
