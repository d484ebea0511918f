// The state folder as another user of the machine would attack it: a
// shared XDG_STATE_HOME, files and links planted where brisko keeps its
// pins and UUIDs, a FIFO in place of a file. Each is refused with one line
// for the secure unit, nothing outside the folder is touched, and the plain
// unit of the same run is read.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/sim_network.hpp"
#include "tests/e2e/units.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kKey = "8203917461530";
// Another user of the machine.
constexpr uid_t kOther = 4242;

std::string fileText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class StateFolderTest : public SimNetworkTest {
 protected:
  void SetUp() override {
    if (!CanBuildNetworks()) GTEST_SKIP() << "needs root to build the test network's namespaces";
    ASSERT_NO_FATAL_FAILURE(StartUnits(
        "sf", "10.218.0",
        {FixedUnit(), {"--protocol", "secure", "--key", kKey, "--listen", "0.0.0.0:443"}}));
  }

  // A run with the key and --trust-new, so that only the state can stop
  // the secure unit.
  support::ProcessResult Status(const fs::path& stateHome) {
    return InClient({"status", "-q", "--key", kKey, "--trust-new"},
                    {"XDG_STATE_HOME=" + stateHome.string()});
  }
};

TEST_F(StateFolderTest, WhatAnotherUserPlantedIsRefusedWithItsLine) {
  const fs::path victim = dir().path() / "precious.txt";
  std::ofstream(victim) << "precious\n";
  const std::string chosenUuid(32, 'e');
  struct Case {
    std::string name;
    // Makes the state home (and in it what the other user planted); gives
    // the refusal's path and reason.
    std::function<std::string(const fs::path& home)> plant;
  };
  auto folder = [](const fs::path& home, fs::perms mode) {
    fs::create_directories(home / "brisko");
    fs::permissions(home / "brisko", mode, fs::perm_options::replace);
    return home / "brisko";
  };
  const std::vector<Case> cases = {
      {"a shared folder where another user made brisko/ and its UUID",
       [&](const fs::path& home) {
         fs::create_directories(home);
         fs::permissions(home, fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
         fs::path theirs =
             folder(home, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
         std::ofstream(theirs / "terminal-uuid") << chosenUuid << "\n";
         std::ofstream(theirs / "known-units") << "";
         for (const fs::path& made : {theirs, theirs / "terminal-uuid", theirs / "known-units"}) {
           EXPECT_EQ(chown(made.c_str(), kOther, kOther), 0);
         }
         return "\"" + theirs.string() + "\" belongs to uid 4242, not to you (uid 0)";
       }},
      {"brisko/ that others may write to, with links planted as drafts",
       [&](const fs::path& home) {
         fs::path ours = folder(home, fs::perms::all | fs::perms::sticky_bit);
         for (int pid = getpid(); pid < getpid() + 50; ++pid) {
           fs::create_symlink(victim, ours / ("terminal-uuid.new." + std::to_string(pid)));
         }
         return "\"" + ours.string() + "\" is writable by others (mode 1777)";
       }},
      {"a link planted as known-units",
       [&](const fs::path& home) {
         fs::path ours = folder(home, fs::perms::owner_all);
         fs::create_symlink(victim, ours / "known-units");
         return "\"" + (ours / "known-units").string() +
                "\" is a symbolic link, not a regular file";
       }},
      {"a FIFO as known-units",
       [&](const fs::path& home) {
         fs::path ours = folder(home, fs::perms::owner_all);
         EXPECT_EQ(mkfifo((ours / "known-units").c_str(), 0600), 0);
         return "\"" + (ours / "known-units").string() + "\" is a FIFO, not a regular file";
       }},
      {"a FIFO as the old terminal-uuid",
       [&](const fs::path& home) {
         fs::path ours = folder(home, fs::perms::owner_all);
         std::ofstream(ours / "known-units") << "10.218.0.12 " << std::string(64, 'a') << "\n";
         fs::permissions(ours / "known-units", fs::perms::owner_read | fs::perms::owner_write,
                         fs::perm_options::replace);
         EXPECT_EQ(mkfifo((ours / "terminal-uuid").c_str(), 0600), 0);
         return "\"" + (ours / "terminal-uuid").string() + "\" is a FIFO, not a regular file";
       }},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path home = dir().path() / ("home" + std::to_string(++number));
    std::string refusal = c.plant(home);
    auto run = Status(home);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, FixedUnitBlock(Unit(1)));
    EXPECT_EQ(run.err, ErrorLine(Unit(2) + ": " + refusal));
    EXPECT_EQ(fileText(victim), "precious\n");
  }
  // The planted UUID was never registered: the secure unit heard nothing.
  EXPECT_EQ(sims_[1]->Requests(), std::vector<std::string>{});
}

}  // namespace
}  // namespace e2e
