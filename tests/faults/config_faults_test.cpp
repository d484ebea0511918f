#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.hpp"
#include "tests/faults/lab.hpp"
#include "tests/support/fake_peer.hpp"

namespace faults {
namespace {

using support::FakePeer;
using support::HttpReply;
using support::Step;

// A configuration file that cannot be what it should be ends the run with
// the fatal line and status 1, before the version line and before any unit
// is asked anything, even with --address given.
TEST(ConfigFaults, AFileThatIsNoUtf8YamlIsFatal) {
  struct Case {
    const char* name;
    std::string content;  // empty: the path is /dev/zero
    std::string error;
  };
  const Case cases[] = {
      {"binary",
       std::string("\x7f"
                   "ELF\x02\x01\x01\x00\x00\xff\xfe\x1b[2J",
                   15),
       "Unmarshal error: line 1, column 10: unknown escape character: \\x00"},
      {"Latin-1",
       "# Wohnzimmer\naddress: k\xfc"
       "che.local\n",
       "Unmarshal error: line 2, column 10: the text is not valid UTF-8"},
      {"a lone byte in a key", "\xc3: 1\n",
       "Unmarshal error: line 1, column 1: the text is not valid UTF-8"},
      {"endless", "", "Cannot read \"/dev/zero\": file too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePeer peer({Step::Reply(HttpReply("ret=OK"))});
    e2e::TempDir dir;
    std::string path = c.content.empty() ? "/dev/zero" : dir.Write("config.yaml", c.content);
    auto run = RunBrisko({"status", "--config", path, "--address", peer.Address()}, dir);
    EXPECT_EQ(run.result.exit_code, 1);
    EXPECT_EQ(run.result.out, e2e::InfoLine("Read yaml config \"" + path + "\"") +
                                  e2e::FatalLine("Could not load config: " + c.error));
    EXPECT_EQ(run.result.err, "");
    EXPECT_EQ(peer.Connections(), 0u);
  }
}

// UTF-16 with its byte order mark is Unicode too, and names the unit.
TEST(ConfigFaults, AFileInUtf16NamesTheUnit) {
  FakePeer peer({Step::Reply(HttpReply("ret=PARAM NG"))});
  e2e::TempDir dir;
  std::string text = "address: " + peer.Address() + "\n";
  std::string utf16 = "\xff\xfe";
  for (char c : text) utf16 += {c, '\0'};
  std::string path = dir.Write("config.yaml", utf16);
  auto run = RunBrisko({"status", "--quiet", "--config", path}, dir);
  EXPECT_EQ(run.result.exit_code, 1);
  EXPECT_EQ(run.result.err,
            e2e::ErrorLine(peer.Address() + ": device returned error ret=PARAM NG"));
  EXPECT_EQ(peer.Connections(), 1u);
}

}  // namespace
}  // namespace faults
