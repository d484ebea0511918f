#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/joined.hpp"
#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

// The tool's help, version and command-line errors as a user sees them: the
// built program run as a process. None of these runs a handler.
namespace {

using support::Joined;
using Words = std::vector<std::string>;

std::string Golden(const std::string& name) {
  std::string text = support::FileText(std::string(BRISKO_GOLDEN_DIR) + "/" + name + ".txt");
  EXPECT_FALSE(text.empty()) << name;
  return text;
}

// What follows the description in a help text.
std::string GoldenUsage(const std::string& name) {
  std::string help = Golden(name);
  return help.substr(help.find("\n\nUsage:\n") + 2);
}

// In a network namespace of its own: a command line that should be refused
// and is not would discover, or sweep the ranges it names.
support::ProcessResult Brisko(const Words& words) {
  support::ProcessOptions options;
  options.argv = {support::BriskoPath()};
  options.argv.insert(options.argv.end(), words.begin(), words.end());
  options.new_netns = true;
  return support::Run(options);
}

TEST(BriskoHelp, EveryCommandPrintsItsGoldenHelp) {
  struct Case {
    Words words;
    std::string golden;
  };
  const Case cases[] = {
      {{"--help"}, "root"},
      {{}, "root"},
      {{"nosuchword"}, "root"},
      {{"-v"}, "root"},
      {{"-a", "status"}, "root"},
      {{"--version", "-h"}, "root"},
      {{"help"}, "root"},
      {{"help", "nosuch"}, "root"},
      {{"status", "--help"}, "status"},
      {{"help", "status"}, "status"},
      {{"serve", "--help"}, "serve"},
      {{"help", "serve"}, "serve"},
      {{"on", "--help"}, "on"},
      {{"help", "on"}, "on"},
      {{"off", "-h"}, "off"},
      {{"help", "off"}, "off"},
      {{"clock", "--help"}, "clock"},
      {{"help", "clock"}, "clock"},
      {{"energy", "--help"}, "energy"},
      {{"help", "energy"}, "energy"},
      {{"help", "--help"}, "help"},
      {{"help", "help"}, "help"},
      {{"completion"}, "completion"},
      {{"completion", "nosuch"}, "completion"},
      {{"completion", "--help"}, "completion"},
      {{"completion", "bash", "--help"}, "completion_bash"},
      {{"completion", "zsh", "--help"}, "completion_zsh"},
      {{"completion", "fish", "-h"}, "completion_fish"},
      {{"help", "completion", "powershell"}, "completion_powershell"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.words));
    support::ProcessResult result = Brisko(c.words);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, Golden(c.golden));
  }
}

TEST(BriskoHelp, HelpTextsOfOnStartInColumn30) {
  std::istringstream help(Brisko({"on", "--help"}).out);
  std::string line;
  while (std::getline(help, line) && line != "Flags:") {
  }
  int rows = 0;
  while (std::getline(help, line) && !line.empty()) {
    SCOPED_TRACE(line);
    ASSERT_GT(line.size(), 29u);
    EXPECT_EQ(line.substr(26, 3), "   ");
    EXPECT_NE(line[29], ' ');
    ++rows;
  }
  // --demand, --econo, --fan, --help, --mode, --powerful, --streamer,
  // --swing, --temperature, --zone
  EXPECT_EQ(rows, 10);
}

TEST(BriskoHelp, Version) {
  for (const Words& words : {Words{"--version"}, Words{"-q", "--version", "-v"}}) {
    SCOPED_TRACE(Joined(words));
    support::ProcessResult result = Brisko(words);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "brisko version 0.3.0\n");
    EXPECT_EQ(result.err, "");
  }
}

// Help, a version or a completion script that cannot be written (a full
// disk) is no success: one error line, status 1.
TEST(BriskoHelp, OutputThatCannotBeWrittenIsAnError) {
  const std::vector<Words> commands = {
      {support::BriskoPath(), "--version"},
      {support::BriskoPath(), "--help"},
      {support::BriskoPath()},
      {support::BriskoPath(), "help", "on"},
      {support::BriskoPath(), "completion"},
      {support::BriskoPath(), "completion", "bash"},
      {support::BriskoPath(), "__complete", "st"},
      {support::SimPath(), "--version"},
  };
  for (const Words& command : commands) {
    SCOPED_TRACE(Joined(command));
    support::ProcessOptions options;
    options.argv = {"/bin/sh", "-c", R"(exec "$0" "$@" >/dev/full)"};
    options.argv.insert(options.argv.end(), command.begin(), command.end());
    support::ProcessResult result = support::Run(options);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "Error: write /dev/stdout: no space left on device\n");
  }
}

TEST(BriskoHelp, CommandLineErrors) {
  const std::string kEmptyAddress =
      R"(invalid argument "" for "-a, --address" flag: empty address (leave out --address to discover units))";
  const std::string kEmptyConfig =
      R"(invalid argument "" for "-c, --config" flag: empty path (leave out --config to read config.yaml))";
  auto refusedCap = [](const std::string& cap) {
    return R"(invalid argument ")" + cap +
           R"(" for "--demand" flag: want off, or a cap of 40 to 100 percent in steps of 5)";
  };
  struct Case {
    Words words;
    std::string message;
    std::string usage_of;
  };
  const Case cases[] = {
      {{"--nosuch"}, "unknown flag: --nosuch", "root"},
      {{"status", "--version"}, "unknown flag: --version", "status"},
      {{"-qxv"}, "unknown shorthand flag: 'x' in -xv", "root"},
      {{"on", "-t"}, "flag needs an argument: 't' in -t", "on"},
      {{"on", "-qm"}, "flag needs an argument: 'm' in -m", "on"},
      {{"on", "--temperature"}, "flag needs an argument: --temperature", "on"},
      {{"status", "--quiet=yes"},
       R"(invalid argument "yes" for "-q, --quiet" flag: expected true or false)",
       "status"},
      // An empty address would mean every unit on the LAN.
      {{"off", "-a", ""}, kEmptyAddress, "off"},
      {{"--address=", "on"}, kEmptyAddress, "on"},
      {{"status", "-a="}, kEmptyAddress, "status"},
      {{"-qa", ""}, kEmptyAddress, "root"},
      // An empty path would mean no file, and so discovery.
      {{"off", "-c", ""}, kEmptyConfig, "off"},
      {{"--config=", "status"}, kEmptyConfig, "status"},
      // A key with a typo is almost the key: no more than two digits shown.
      {{"status", "--key", "123456789012"},
       R"(invalid argument "12**********" for "-k, --key" flag: a key is the 13 digits on the adapter's sticker)",
       "status"},
      {{"-k12345678901234", "off"},
       R"(invalid argument "12************" for "-k, --key" flag: a key is the 13 digits on the adapter's sticker)",
       "off"},
      {{"on", "--key="},
       R"(invalid argument "" for "-k, --key" flag: a key is the 13 digits on the adapter's sticker)",
       "on"},
      {{"off", "---quiet"}, "bad flag syntax: ---quiet", "off"},
      {{"off", "--=1"}, "bad flag syntax: --=1", "off"},
      {{"status", "extra"}, "accepts 0 arg(s), received 1", "status"},
      {{"on", "a", "-q", "b"}, "accepts 0 arg(s), received 2", "on"},
      {{"completion", "bash", "extra"},
       R"(unknown command "extra" for "brisko completion bash")",
       "completion_bash"},
      {{"status", "--help", "--nosuch"}, "unknown flag: --nosuch", "status"},
      // The settings besides the control record take their sets only.
      {{"on", "--swing", "up"},
       R"(invalid argument "up" for "--swing" flag: want off, vertical, horizontal or both)",
       "on"},
      {{"on", "--swing=Both"},
       R"(invalid argument "Both" for "--swing" flag: want off, vertical, horizontal or both)",
       "on"},
      {{"on", "--powerful", "1"},
       R"(invalid argument "1" for "--powerful" flag: want on or off)",
       "on"},
      {{"on", "--econo="}, R"(invalid argument "" for "--econo" flag: want on or off)", "on"},
      {{"on", "--streamer", "yes"},
       R"(invalid argument "yes" for "--streamer" flag: want on or off)",
       "on"},
      {{"on", "--demand", "42"}, refusedCap("42"), "on"},
      {{"on", "--demand", "35"}, refusedCap("35"), "on"},
      {{"on", "--demand", "105"}, refusedCap("105"), "on"},
      {{"on", "--demand", "080"}, refusedCap("080"), "on"},
      {{"on", "--powerful", "on", "--econo", "on"},
       "--powerful on and --econo on: a unit runs one of them at a time",
       "on"},
      {{"off", "--swing", "both"}, "unknown flag: --swing", "off"},
      // Only private ranges of at most a /20, and at most 4096 addresses in
      // all; never beside an address.
      {{"status", "--subnet", "192.168.1"},
       R"(invalid argument "192.168.1" for "--subnet" flag: not an IPv4 network written A.B.C.D/N)",
       "status"},
      {{"--subnet=8.8.8.0/24", "off"},
       R"(invalid argument "8.8.8.0/24" for "--subnet" flag: not a private range: only private ranges are swept (10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16, 100.64.0.0/10, 169.254.0.0/16))",
       "off"},
      {{"on", "--subnet", "10.0.0.0/19"},
       R"(invalid argument "10.0.0.0/19" for "--subnet" flag: a /19 holds 8192 addresses: a range holds at most 4096 (a /20))",
       "on"},
      {{"status", "--subnet", "10.1.0.0/20", "--subnet", "10.1.0.0/24", "--subnet", "10.2.0.0/32"},
       "--subnet: the ranges hold 4097 addresses together: at most 4096 are swept in all",
       "status"},
      {{"off", "--subnet", "10.1.0.0/24", "-a", "10.1.0.7"},
       "--subnet with --address: an address names the one unit to work on, and nothing is "
       "discovered",
       "off"},
      // A clock has no readings either.
      {{"clock", "-o", "prometheus"},
       R"(invalid argument "prometheus" for "-o, --output" flag: the prometheus output is for status and energy)",
       "clock"},
      {{"clock", "extra"}, "accepts 0 arg(s), received 1", "clock"},
      {{"status", "--force"}, "unknown flag: --force", "status"},
      {{"energy", "--watch", "1m"}, "unknown flag: --watch", "energy"},
      {{"energy", "week"}, "accepts 0 arg(s), received 1", "energy"},
      {{"--help", "-x"}, "unknown shorthand flag: 'x' in -x", "root"},
      // Units reset when polled too often; discovery at most as often.
      {{"serve", "--interval", "5s"},
       R"(invalid argument "5s" for "--interval" flag: at least 10s)",
       "serve"},
      {{"serve", "--rediscover=9.9s"},
       R"(invalid argument "9.9s" for "--rediscover" flag: at least 10s)",
       "serve"},
      {{"serve", "--interval", "1"},
       R"(invalid argument "1" for "--interval" flag: not a duration such as 30s, 5m or 1h30m)",
       "serve"},
      {{"serve", "--listen", "8080"},
       R"(invalid argument "8080" for "--listen" flag: not HOST:PORT (an IP address, or none for every interface) or off)",
       "serve"},
      {{"serve", "--listen", "10.1:80"},
       R"(invalid argument "10.1:80" for "--listen" flag: not HOST:PORT (an IP address, or none for every interface) or off)",
       "serve"},
      {{"serve", "--listen", "localhost:80"},
       R"(invalid argument "localhost:80" for "--listen" flag: not HOST:PORT (an IP address, or none for every interface) or off)",
       "serve"},
      {{"serve", "--listen", ":65536"},
       R"(invalid argument ":65536" for "--listen" flag: want a port of 0 to 65535 after the last colon)",
       "serve"},
      {{"serve", "--listen", "[::1]:080"},
       R"(invalid argument "[::1]:080" for "--listen" flag: want a port of 0 to 65535 after the last colon)",
       "serve"},
      {{"serve", "-o", "json"},
       R"(invalid argument "json" for "-o, --output" flag: serve writes no output of its own, it answers over HTTP)",
       "serve"},
      {{"serve", "now"}, "accepts 0 arg(s), received 1", "serve"},
      // No person watches a service to vouch for a new unit.
      {{"serve", "--trust-new"},
       "--trust-new and serve: a service trusts no unit met for the first time; trust it with a "
       "run of brisko status --trust-new",
       "serve"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.words));
    support::ProcessResult result = Brisko(c.words);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: " + c.message + "\n" + GoldenUsage(c.usage_of) + "\n");
  }
}

}  // namespace
