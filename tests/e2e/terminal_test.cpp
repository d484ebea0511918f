#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/units.hpp"

namespace e2e {
namespace {

// A host on the LAN names its unit, and answers its replies, with escape
// sequences: a pipe gets them as they are, a terminal sees them escaped.
TEST(TerminalTest, ControlCharactersFromTheNetworkAreEscapedOnATerminal) {
  const std::string name =
      "Den\x1b]0;owned\x07\x1b[2J\xc2\x9b"
      "1m é";
  const std::string shownName =
      "Den\\x1b]0;owned\\x07\\x1b[2J\\xc2\\x9b"
      "1m é";
  Sim sim(FixedUnit({"--name", name}));
  Sim failing(FixedUnit({"--fault", "/common/basic_info=ret=\x1b[31mNG\x7f"}));
  TempDir dir;

  auto block = [&](const std::string& shown) {
    std::string text = FixedUnitBlock(sim.address());
    text.replace(text.find("Living room"), 11, shown);
    return text;
  };

  auto piped = Brisko({"status", "-q", "--address", sim.address()}, dir);
  EXPECT_EQ(piped.out, block(name));
  auto onTerminal = BriskoOnTerminal({"status", "-q", "--address", sim.address()}, dir);
  EXPECT_EQ(onTerminal.out, block(shownName));
  EXPECT_EQ(onTerminal.err, "");
  EXPECT_EQ(onTerminal.exit_code, 0);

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
