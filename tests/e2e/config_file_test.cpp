#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/units.hpp"
#include "tests/support/closed_port.hpp"

namespace e2e {
namespace {

// The configuration file's cases. A file with an address names the
// simulator ({sim}) or a port where nothing listens ({dead}). Every run
// without an address from the option or a good file goes in a network
// namespace of its own, where it cannot reach the simulator.
TEST(ConfigFileTest, Cases) {
  Sim sim(FixedUnit());
  support::ClosedPort closed;
  const std::string dead = closed.Address();
  std::string block = FixedUnitBlock(sim.address());
  auto fill = [&](std::string text) {
    for (auto [mark, value] :
         {std::pair<std::string, std::string>{"{sim}", sim.address()}, {"{dead}", dead}}) {
      for (size_t at; (at = text.find(mark)) != std::string::npos;)
        text.replace(at, mark.size(), value);
    }
    return text;
  };

  struct Case {
    std::string name;
    std::string file;  // the content of config.yaml; "-" for no file
    std::vector<std::string> args;
    std::string out;
    int exit_code;
  };
  const std::string readDefault = InfoLine("Read yaml config \"config.yaml\"");
  const std::string version = InfoLine("Brisko 0.3.0");
  // What a run prints that discovers, in a namespace of its own, no unit.
  const std::string none = WarnLine("No unit answered discovery.");
  auto unknownKey = [](const std::string& key, int line) {
    return WarnLine("Ignoring unknown key \"" + key + "\" at line " + std::to_string(line) +
                    ", column 1 of \"config.yaml\"; the keys brisko reads: address, key, keys, "
                    "name, serve, subnets, uuid");
  };
  const Case cases[] = {
      {"missing default file", "-", {"status"}, Intro() + none, 1},
      // A path given must name a file: a mistyped one is no "no file", which
      // would switch every unit on the LAN.
      {"missing --config file",
       "-",
       {"off", "--config", "bedrom.yaml"},
       InfoLine("Read yaml config \"bedrom.yaml\"") +
           FatalLine("Could not load config: Cannot read \"bedrom.yaml\": no such file or "
                     "directory"),
       1},
      {"missing --config file of the default name",
       "-",
       {"off", "-qc", "config.yaml"},
       FatalLine("Could not load config: Cannot read \"config.yaml\": no such file or directory"),
       1},
      {"directory",
       "-",
       {"status", "-c", "."},
       InfoLine("Read yaml config \".\"") +
           FatalLine("Could not load config: Cannot read \".\": is a directory"),
       1},
      {"empty", "", {"status"}, Intro() + none, 1},
      // Unlike an empty --address, an empty address here means discovery.
      {"empty address", "address: ''\n", {"status"}, Intro() + none, 1},
      {"unknown keys only",
       "room: living\nport: 80\n",
       {"status"},
       readDefault + unknownKey("room", 1) + unknownKey("port", 2) + version + none,
       1},
      {"a typo of address, quiet",
       "adress: {sim}\n",
       {"status", "-q"},
       unknownKey("adress", 1) + none,
       1},
      {"address the C library reads as a number",
       "address: 8080\n",
       {"off"},
       readDefault + FatalLine("Could not load config: address \"8080\" is not a host name, an "
                               "IPv4 address of four parts or a bracketed IPv6 address"),
       1},
      {"address tagged as a number",
       "address: !!int 127\n",
       {"off"},
       readDefault + FatalLine("Could not load config: Unmarshal error: line 1, column 10: "
                               "address is tagged !!int, not !!str"),
       1},
      {"address under a merge key",
       "<<: {address: {sim}}\n",
       {"off"},
       readDefault + FatalLine("Could not load config: Unmarshal error: line 1, column 1: address "
                               "under a merge key (<<) is not read: write it at the top level"),
       1},
      {"address as an alias",
       "unit: &u {sim}\naddress: *u\n",
       {"off"},
       readDefault + FatalLine("Could not load config: Unmarshal error: line 2, column 10: "
                               "address is an alias: write the address itself"),
       1},
      {"quote never closed",
       "address: '{sim}\n",
       {"off"},
       readDefault + FatalLine("Could not load config: Unmarshal error: line 1, column 10: the "
                               "quoted text is never closed"),
       1},
      {"duplicate key",
       "address: {sim}\naddress: {sim}\n",
       {"status"},
       readDefault + FatalLine("Could not load config: Unmarshal error: line 2, column 1: "
                               "duplicate key \"address\", first at line 1, column 1"),
       1},
      {"top-level list",
       "- address: {sim}\n",
       {"status"},
       readDefault + FatalLine("Could not load config: Unmarshal error: line 1, column 1: the "
                               "document is a list, not a mapping"),
       1},
      {"malformed",
       "room: [\n",
       {"status"},
       readDefault +
           FatalLine(
               "Could not load config: Unmarshal error: line 2, column 1: end of sequence flow not "
               "found"),
       1},
      {"file address used", "address: {sim}\n", {"status"}, Intro() + block, 0},
      {"option address wins", "address: {dead}\n", {"status", "-a", "{sim}"}, Intro() + block, 0},
      {"broken file fatal even with --address",
       "address: [{sim}]\n",
       {"status", "--address", "{sim}"},
       readDefault + FatalLine("Could not load config: Unmarshal error: line 1, column 10: "
                               "address is a list, not a scalar"),
       1},
      {"quiet fatal",
       "- x\n",
       {"status", "-q"},
       FatalLine("Could not load config: Unmarshal error: line 1, column 1: the document is a "
                 "list, not a mapping"),
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.file != "-") dir.Write("config.yaml", fill(c.file));
    std::vector<std::string> args;
    bool addressed = c.name == "file address used";
    for (const auto& a : c.args) {
      args.push_back(fill(a));
      addressed = addressed || a == "-a" || a == "--address";
    }
    auto r = Brisko(args, dir, /*netns=*/!addressed);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, c.exit_code);
  }
}

}  // namespace
}  // namespace e2e
