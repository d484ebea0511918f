#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.hpp"
#include "tests/support/refused_addresses.hpp"

namespace e2e {
namespace {

// Addresses the C library would turn into another host, or that name no
// unit, are refused before anything is connected: from --address as a
// command-line error, from the file as the fatal configuration line. Each
// run goes in a namespace of its own with only loopback, so that a build
// that lets one through reaches nothing.
TEST(AddressTest, RefusedFormsReachNothing) {
  TempDir dir;
  for (const auto& c : support::RefusedAddresses()) {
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
