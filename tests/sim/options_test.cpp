#include "cmd/brisko-sim/options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sim {
namespace {

brisko::Error parse(const std::vector<std::string>& args, Options& options) {
  std::vector<std::string_view> views(args.begin(), args.end());
  return ParseOptions(views, options);
}

TEST(Options, Defaults) {
  Options options;
  ASSERT_FALSE(parse({}, options));
  EXPECT_EQ(options.listen_host, "127.0.0.1");
  EXPECT_EQ(options.listen_port, 8080);
  EXPECT_FALSE(options.udp);
  EXPECT_EQ(options.udp_port, 30050);
  EXPECT_TRUE(options.placeholders);
  EXPECT_FALSE(options.seed);
  EXPECT_EQ(options.settings, ControlSettings{});
}

TEST(Options, ReadsEveryOption) {
  Options options;
  ASSERT_FALSE(parse({"--listen",
                      "[::1]:0",
                      "--udp-port=0",
                      "--name",
                      "Küche",
                      "--firmware",
                      "2.6.0",
                      "--revision=F45236EA",
                      "--mac",
                      "40:9f:38:d1:07:ac",
                      "--seed",
                      "18446744073709551615",
                      "--mode-placeholders=off",
                      "--state",
                      "pow=0&mode=6&stemp=--&shum=--",
                      "--state",
                      "f_rate=B",
                      "--fault",
                      "*=delay=10",
                      "--verbose",
                      "-h"},
                     options));
  EXPECT_EQ(options.listen_host, "::1");
  EXPECT_EQ(options.listen_port, 0);
  EXPECT_TRUE(options.udp);
  EXPECT_EQ(options.udp_port, 0);
  EXPECT_EQ(options.identity.name, "Küche");
  EXPECT_EQ(options.identity.firmware, "2_6_0");
  EXPECT_EQ(options.identity.revision, "F45236EA");
  EXPECT_EQ(options.identity.mac, "409F38D107AC");
  EXPECT_EQ(options.seed, 18446744073709551615u);
  EXPECT_FALSE(options.placeholders);
  EXPECT_EQ(options.settings.power, 0);
  EXPECT_EQ(options.settings.mode, kModeFan);
  EXPECT_EQ(options.settings.Current().fan, "B");
  EXPECT_EQ(options.faults.For("/x").delay, std::chrono::milliseconds(10));
  EXPECT_TRUE(options.verbose);
  EXPECT_TRUE(options.help);
}

TEST(Options, RefusesWithAMessageNamingTheOption) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"listen"}, "unknown option \"listen\""},
      {{"--Listen=1.2.3.4:5"}, "unknown option \"--Listen=1.2.3.4:5\""},
      {{"--listen"}, "option --listen needs a value"},
      {{"--udp=yes"}, "option --udp takes no value"},
      {{"--listen", "localhost:80"}, "invalid --listen \"localhost:80\": want HOST:PORT"},
      {{"--listen", "127.0.0.1"}, "invalid --listen \"127.0.0.1\": want HOST:PORT"},
      {{"--listen", "127.0.0.1:65536"}, "invalid --listen \"127.0.0.1:65536\": want HOST:PORT"},
      {{"--listen", "127.0.0.1:"}, "invalid --listen \"127.0.0.1:\": want HOST:PORT"},
      {{"--listen", "::1:80"}, "invalid --listen \"::1:80\": want HOST:PORT"},
      {{"--listen", "[127.0.0.1]:80"}, "invalid --listen \"[127.0.0.1]:80\": want HOST:PORT"},
      {{"--udp-port", "-1"}, "invalid --udp-port \"-1\""},
      {{"--mac", "409F38D107A"}, "invalid --mac \"409F38D107A\": want twelve hex digits"},
      {{"--mac", "409F38D107AG"}, "invalid --mac \"409F38D107AG\": want twelve hex digits"},
      {{"--firmware", "1,2"}, "invalid --firmware \"1,2\""},
      {{"--firmware", ""}, "invalid --firmware \"\""},
      {{"--revision", "a b"}, "invalid --revision \"a b\""},
      {{"--seed", "x"}, "invalid --seed \"x\""},
      {{"--mode-placeholders", "no"}, "invalid --mode-placeholders \"no\": want on or off"},
      {{"--state", "mode=5"}, "invalid --state \"mode=5\""},
      {{"--state", "mode=3&stemp=N/A"}, "invalid --state \"mode=3&stemp=N/A\""},
      {{"--fault", "/a=nope"}, "invalid fault kind \"nope\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    Options options;
    brisko::Error err = parse(c.args, options);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Message(), c.message);
  }
}

}  // namespace
}  // namespace sim
