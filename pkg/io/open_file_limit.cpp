#include "pkg/io/open_file_limit.hpp"

#include <sys/resource.h>

#include <algorithm>

namespace io {

std::size_t RaiseOpenFileLimit(std::size_t wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  auto want = static_cast<rlim_t>(wanted);
  if (limit.rlim_max != RLIM_INFINITY) want = std::min(want, limit.rlim_max);
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < want) {
    rlimit raised = limit;
    raised.rlim_cur = want;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace io
