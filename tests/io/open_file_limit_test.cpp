#include "pkg/io/open_file_limit.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>

namespace {

// Each case in a child process of its own, since a hard limit lowered
// cannot be raised again; the child's status says whether the soft limit
// came out as it should, as the function gave it and as the kernel has it.
int SoftLimitAfter(rlim_t soft, rlim_t hard, std::size_t wanted, std::size_t expected) {
  pid_t child = fork();
  if (child == 0) {
    rlimit start{soft, hard};
    if (setrlimit(RLIMIT_NOFILE, &start) != 0) _exit(2);
    std::size_t given = io::RaiseOpenFileLimit(wanted);
    rlimit now{};
    getrlimit(RLIMIT_NOFILE, &now);
    _exit(given == expected && now.rlim_cur == expected && now.rlim_max == hard ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(OpenFileLimit, RaisesTheSoftLimitWithinTheHardOneAndNeverLowersIt) {
  struct Case {
    rlim_t soft, hard;
    std::size_t wanted, expected;
  };
  const Case cases[] = {
      {256, 8192, 4160, 4160},
      {256, 2048, 4160, 2048},
      {256, 256, 4160, 256},
      {6000, 8192, 4160, 6000},
  };
  rlimit own{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &own), 0);
  for (const Case& c : cases) {
    if (own.rlim_max != RLIM_INFINITY && c.hard > own.rlim_max) continue;
    SCOPED_TRACE(c.soft);
    SCOPED_TRACE(c.hard);
    EXPECT_EQ(SoftLimitAfter(c.soft, c.hard, c.wanted, c.expected), 0);
  }
}

}  // namespace
