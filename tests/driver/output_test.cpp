#include "cmd/brisko/output/output.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Reads what is there within a short wait.
std::string Drain(int fd) {
  std::string data;
  char buf[4096];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, 200) > 0) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  return data;
}

// A block whose second line holds escape sequences and whose third holds
// line feeds that would make a block of another unit.
const std::vector<std::string> kHostile = {
    "Current 10.0.0.1:",
    "Name: \x1b]0;owned\x07 \x7f\xc2\x9b"
    "2J é",
    "Type: aircon\r\n\nCurrent 10.0.0.2:",
};

TEST(OutputTest, PrintEscapesControlsAndLineFeedsInALineOnlyOnATerminal) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios raw{};
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  cfmakeraw(&raw);  // no \n to \r\n, so the bytes arrive as written
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
  EXPECT_EQ(output::Print(slave, kHostile), 0);
  EXPECT_EQ(Drain(master),
            "Current 10.0.0.1:\nName: \\x1b]0;owned\\x07 \\x7f\\xc2\\x9b"
            "2J é\nType: aircon\\x0d\\x0a\\x0aCurrent 10.0.0.2:\n");
  close(slave);
  close(master);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(output::Print(fds[1], kHostile), 0);
  close(fds[1]);
  EXPECT_EQ(Drain(fds[0]),
            "Current 10.0.0.1:\nName: \x1b]0;owned\x07 \x7f\xc2\x9b"
            "2J é\nType: aircon\r\n\nCurrent 10.0.0.2:\n");
  close(fds[0]);
}

}  // namespace
