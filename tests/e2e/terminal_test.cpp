#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/units.hpp"

namespace e2e {
namespace {

// A host on the LAN names its unit, and answers its replies, with escape
// sequences, or with line feeds that would make a block of another unit: a
// pipe gets them as they are, a terminal sees them escaped, and only the
// block's own line feeds stay.
TEST(TerminalTest, ControlCharactersFromTheNetworkAreEscapedOnATerminal) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"Den\x1b]0;owned\x07\x1b[2J\xc2\x9b"
       "1m é",
       "Den\\x1b]0;owned\\x07\\x1b[2J\\xc2\\x9b"
       "1m é"},
      {"Kitchen\n\nCurrent 192.168.1.30:\nName: Bedroom\r\nPower: Off",
       "Kitchen\\x0a\\x0aCurrent 192.168.1.30:\\x0aName: Bedroom\\x0d\\x0aPower: Off"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim sim(FixedUnit({"--name", c.name}));
    auto block = [&](const std::string& shown) {
      std::string text = FixedUnitBlock(sim.address());
      text.replace(text.find("Living room"), 11, shown);
      return text;
    };
    auto piped = Brisko({"status", "-q", "--address", sim.address()}, dir);
    EXPECT_EQ(piped.out, block(c.name));
    auto onTerminal = BriskoOnTerminal({"status", "-q", "--address", sim.address()}, dir);
    EXPECT_EQ(onTerminal.out, block(c.shown));
    EXPECT_EQ(onTerminal.err, "");
    EXPECT_EQ(onTerminal.exit_code, 0);
  }

  Sim failing(FixedUnit({"--fault", "/common/basic_info=ret=\x1b[31mNG\x7f"}));
  auto pipedError = Brisko({"status", "-q", "--address", failing.address()}, dir);
  EXPECT_EQ(pipedError.err,
            ErrorLine(failing.address() + ": device returned error ret=\x1b[31mNG\x7f"));
  auto terminalError = BriskoOnTerminal({"status", "-q", "--address", failing.address()}, dir);
  EXPECT_EQ(terminalError.out, "");
  // The level tag keeps its colour; only the message is escaped, and the
  // field is filled after the escaped text.
  EXPECT_EQ(terminalError.err,
            ErrorLine(failing.address() + ": device returned error ret=\\x1b[31mNG\\x7f"));
  EXPECT_EQ(terminalError.exit_code, 1);
}

}  // namespace
}  // namespace e2e
