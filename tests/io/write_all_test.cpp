#include "pkg/io/write_all.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

namespace {

// A pipe takes far less than this in one write, so the rest must follow.
TEST(WriteAll, DeliversEverythingThroughAPipe) {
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
  EXPECT_EQ(io::WriteAll(fds[1], data), 0);
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_EQ(received, data);
}

TEST(WriteAll, ReportsARefusedDescriptor) { EXPECT_EQ(io::WriteAll(-1, "x"), EBADF); }

TEST(WriteAll, WritesPastPartialWritesFromAnotherProcess) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  std::string big(1 << 20, 'x');
  // A full non-blocking pipe is an error, not a spin.
  EXPECT_EQ(io::WriteAll(fds[1], big), EAGAIN);
  close(fds[0]);
  close(fds[1]);

  // The pipe holds far less than a mebibyte: the reader makes room while the
  // writer loops.
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    _exit(io::WriteAll(fds[1], big) == 0 ? 0 : 1);
  }
  close(fds[1]);
  std::string got;
  char buf[65536];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(got, big);
}

}  // namespace
