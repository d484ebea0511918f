#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "pkg/cli/output.hpp"

namespace {

// A pipe takes far less than this in one write, so the rest must follow.
TEST(Output, WriteAllDeliversEverythingThroughAPipe) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string data(1 << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);

  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
      received.append(buffer, static_cast<size_t>(n));
    }
  });
  EXPECT_TRUE(cli::WriteAll(fds[1], data));
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_EQ(received, data);
}

TEST(Output, WriteAllReportsARefusedDescriptor) { EXPECT_FALSE(cli::WriteAll(-1, "x")); }

}  // namespace
