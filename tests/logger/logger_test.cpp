/*
 * Checks the exact bytes the logger writes to standard output and standard error, and how a fatal
 * message or a failed write ends. The tests redirect real descriptors, log, and take the text with
 * Finish inside an inner scope, so the expectations run once the capture is gone. Those that
 * expect colours need NO_COLOR unset or empty, which is why the test that changes it clears it
 * again.
 */
#include "pkg/logger/logger.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/captured_fd.hpp"

namespace {

using support::CapturedFd;

// The field must arrive already filled to its width; only the blank and the line feed after it are
// added here.
std::string Line(const std::string& colour, const std::string& tag, const std::string& field) {
  return "\x1b[" + colour + "m" + tag + "\x1b[0m " + field + " \n";
}

TEST(Logger, EachLevelWritesItsTagColourAndStream) {
  std::string out, err;
  {
    // Both streams are captured together, so a line sent to the wrong one breaks both comparisons.
    CapturedFd capture_out(1), capture_err(2);
    logger::Debugf("d {}", 1);
    logger::Info("i");
    logger::Infof("i {}", "f");
    logger::Warnf("w");
    // Errorf belongs on standard output with the other formatted levels, while both forms of Error
    // go to standard error.
    logger::Errorf("e {}", 2);
    logger::Error("to stderr");
    logger::Error(brisko::Error::New("an error value"));
    out = capture_out.Finish();
    err = capture_err.Finish();
  }
  // Takes at most 44 bytes, as a longer text would wrap the unsigned subtraction. "d 1" gets 41
  // blanks.
  auto pad = [](std::string s) { return s + std::string(44 - s.size(), ' '); };
  EXPECT_EQ(out, Line("37", "DEBU", pad("d 1")) + Line("36", "INFO", pad("i")) +
                     Line("36", "INFO", pad("i f")) + Line("33", "WARN", pad("w")) +
                     Line("31", "ERRO", pad("e 2")));
  EXPECT_EQ(err, Line("31", "ERRO", pad("to stderr")) + Line("31", "ERRO", pad("an error value")));
}

TEST(Logger, NoColorLeavesOutTheEscapesAndNothingElse) {
  struct Case {
    const char* no_color;  // null: unset
    bool coloured;
  };
  // An empty value counts as unset, and a non-empty one turns colour off whatever it says, even
  // "0" or "no".
  const Case cases[] = {{nullptr, true}, {"", true}, {"1", false}, {"0", false}, {"no", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.no_color == nullptr ? "unset" : c.no_color);
    if (c.no_color == nullptr) {
      unsetenv("NO_COLOR");
    } else {
      // The variable changes between cases of one process, so a logger that read it once at start
      // would fail here.
      setenv("NO_COLOR", c.no_color, 1);
    }
    std::string out, err;
    {
      CapturedFd capture_out(1), capture_err(2);
      logger::Warnf("w {}", "ä");
      logger::Error("e");
      out = capture_out.Finish();
      err = capture_err.Finish();
    }
    unsetenv("NO_COLOR");
    // The width counts characters, not bytes: "w ä" is three characters in four bytes and still
    // gets 41 blanks.
    std::string warn_field = "w ä" + std::string(41, ' ');
    std::string error_field = "e" + std::string(43, ' ');
    if (c.coloured) {
      EXPECT_EQ(out, Line("33", "WARN", warn_field));
      EXPECT_EQ(err, Line("31", "ERRO", error_field));
    } else {
      EXPECT_EQ(out, "WARN " + warn_field + " \n");
      EXPECT_EQ(err, "ERRO " + error_field + " \n");
    }
  }
}

TEST(Logger, FieldAndLineFeedRules) {
  struct Case {
    std::string message;
    std::string field;
  };
  const std::string long_message(50, 'x');
  // One trailing line feed is dropped, and a second one stays and counts towards the width:
  // "two\n" is four characters, so 40 blanks follow. Longer messages are neither cut nor filled.
  const Case cases[] = {
      {R"(Read yaml config "config.yaml")",
       R"(Read yaml config "config.yaml")" + std::string(14, ' ')},
      {"one line feed\n", "one line feed" + std::string(31, ' ')},
      {"two\n\n", "two\n" + std::string(40, ' ')},
      {long_message, long_message},
      // 44 characters of which some take two or three bytes: no fill.
      {std::string(40, 'a') + "äöü€", std::string(40, 'a') + "äöü€"},
      {"Ünïcode", "Ünïcode" + std::string(37, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::string out;
    {
      CapturedFd capture(1);
      logger::Infof("{}", c.message);
      out = capture.Finish();
    }
    EXPECT_EQ(out, Line("36", "INFO", c.field));
  }
}

TEST(Logger, LinesOfManyThreadsNeverMix) {
  constexpr int kThreads = 8;
  constexpr int kLines = 300;
  std::string out;
  {
    CapturedFd capture(1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([t] {
        for (int i = 0; i < kLines; ++i)
          logger::Infof("thread {} line {} {}", t, i, std::string(60, 'z'));
      });
    }
    for (auto& th : threads) th.join();
    out = capture.Finish();
  }
  std::istringstream lines(out);
  std::string line;
  std::set<std::string> seen;
  while (std::getline(lines, line)) {
    ASSERT_EQ(line.rfind("\x1b[36mINFO\x1b[0m thread ", 0), 0u) << line;
    // The 60 letters and the closing blank make 61 characters. Together with the prefix check this
    // catches a line cut by another thread's output.
    ASSERT_EQ(line.substr(line.size() - 61), std::string(60, 'z') + " ") << line;
    seen.insert(line);
  }
  // Thread and line number make each line unique, so a lost or repeated line leaves fewer than
  // 2400 in the set.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
}

TEST(LoggerDeathTest, FatalEndsTheProcessWithStatusOneAfterItsLine) {
  EXPECT_EXIT(
      {
        logger::Fatalf("Could not load config: {}", "broken");
        logger::Infof("never written");
      },
      testing::ExitedWithCode(1), "");
  // The fatal line itself goes to standard output; check its bytes in a child.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child relies on Fatalf to end it; if that returned, the child would run on into the
  // parent's half of the test.
  if (pid == 0) {
    dup2(fds[1], 1);
    logger::Fatalf("Discover Error: {}", "boom");
  }
  // The parent's write end must go first, or the read loop would never see end of file.
  close(fds[1]);
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(out, Line("31", "FATA", "Discover Error: boom" + std::string(24, ' ')));
}

TEST(Logger, ReportsALineItCannotWrite) {
  std::string err;
  {
    // Set up before descriptor 1 is closed, since a file opened afterwards would take the free
    // number and the write would succeed.
    CapturedFd capture_err(2);
    int saved = dup(1);
    close(1);  // writing to a closed descriptor fails with EBADF
    logger::Infof("lost");
    dup2(saved, 1);
    close(saved);
    err = capture_err.Finish();
  }
  EXPECT_NE(err.find("Failed to write to log, "), std::string::npos) << err;
}

}  // namespace
