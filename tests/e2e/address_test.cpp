#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.hpp"

namespace e2e {
namespace {

// Addresses the C library would turn into another host, or that name no
// unit, are refused before anything is connected: from --address as a
// command-line error, from the file as the fatal configuration line. Each
// run goes in a namespace of its own with only loopback, so that a build
// that lets one through reaches nothing.
TEST(AddressTest, RefusedFormsReachNothing) {
  const std::string kNotAnAddress =
      "not a host name, an IPv4 address of four parts or a bracketed IPv6 address";
  struct Case {
    std::string address;
    std::string reason;
  };
  const Case cases[] = {
      {"8080", kNotAnAddress},
      {"10.1", kNotAnAddress},
      {"0x7f.1", kNotAnAddress},
      {"127.1:8080", kNotAnAddress},
      {"0177.0.0.1", kNotAnAddress},
      {"::1", kNotAnAddress},
      {"127.0.0.1:", kNotAnAddress},
      {"0.0.0.0:80", "not a unit's address (0.0.0.0/8 is this network)"},
      {"0.1.2.3", "not a unit's address (0.0.0.0/8 is this network)"},
      {"224.0.0.251", "not a unit's address (multicast)"},
      {"[ff02::1]", "not a unit's address (multicast)"},
      {"255.255.255.255", "not a unit's address (the broadcast address)"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    auto given = Brisko({"off", "-a", c.address}, dir, /*netns=*/true);
    EXPECT_EQ(given.out, "");
    EXPECT_TRUE(given.err.starts_with("Error: invalid argument \"" + c.address +
                                      "\" for \"-a, --address\" flag: " + c.reason +
                                      "\nUsage:\n  brisko off [flags]\n"))
        << given.err;
    EXPECT_TRUE(given.err.ends_with("\n\n")) << given.err;
    EXPECT_EQ(given.exit_code, 1);

    dir.Write("config.yaml", "address: '" + c.address + "'\n");
    auto filed = Brisko({"off", "-q"}, dir, /*netns=*/true);
    EXPECT_EQ(filed.out,
              FatalLine("Could not load config: address \"" + c.address + "\" is " + c.reason));
    EXPECT_EQ(filed.err, "");
    EXPECT_EQ(filed.exit_code, 1);
    std::filesystem::remove(dir.path() / "config.yaml");
  }
}

}  // namespace
}  // namespace e2e
