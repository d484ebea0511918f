#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/units.hpp"

namespace e2e {
namespace {

// The configuration file's cases. A file with an address names the
// simulator ({sim}) or a port where nothing listens ({dead}). Every run
// without an address from the option or a good file goes in a network
// namespace of its own, where it cannot reach the simulator.
TEST(ConfigFileTest, Cases) {
  Sim sim(FixedUnit());
  std::string dead;
  {
    Sim stopped;
    dead = stopped.address();
  }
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
  // What a run prints that discovers, in a namespace of its own, no unit.
  const std::string none = WarnLine("No unit answered discovery.");
  const Case cases[] = {
      {"missing default file", "-", {"status"}, Intro() + none, 1},
      {"missing --config file",
       "-",
       {"status", "--config", "elsewhere.yaml"},
       Intro("elsewhere.yaml") + none,
       1},
      {"directory",
       "-",
       {"status", "-c", "."},
       InfoLine("Read yaml config \".\"") +
           FatalLine("Could not load config: Cannot read \".\": Is a directory"),
       1},
      {"empty", "", {"status"}, Intro() + none, 1},
      // Unlike an empty --address, an empty address here means discovery.
      {"empty address", "address: ''\n", {"status"}, Intro() + none, 1},
      {"unknown keys only", "name: living\nport: 80\n", {"status"}, Intro() + none, 1},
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
       "name: [\n",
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
