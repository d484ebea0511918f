// The kind of a unit given by --address, remembered from one run to the
// next in the cache folder: the next run speaks to it without probing, a
// unit that answers otherwise is probed again, and a cache that cannot be
// read or written changes nothing but the probes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/support/process.hpp"

namespace e2e {
namespace {

std::vector<std::string> targetsOf(const std::vector<std::string>& requests) {
  std::vector<std::string> targets;
  for (const std::string& request : requests) {
    targets.push_back(request.substr(0, request.find(" HTTP/")));
  }
  return targets;
}

class RememberedKindTest : public ::testing::Test {
 protected:
  // brisko with XDG_CACHE_HOME set to cache (or left out where empty).
  support::ProcessResult Run(const std::vector<std::string>& args, const std::string& cache) {
    support::ProcessOptions options;
    options.argv = {"/usr/bin/env", "-u", "XDG_CACHE_HOME", "HOME=" + dir_.path().string()};
    if (!cache.empty()) options.argv.push_back("XDG_CACHE_HOME=" + cache);
    options.argv.push_back(support::BriskoPath());
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.cwd = dir_.path().string();
    return support::Run(options);
  }
  support::ProcessResult Status(const std::string& address) {
    return Run({"status", "-q", "-a", address}, cache());
  }

  std::string cache() const { return (dir_.path() / "cache").string(); }
  std::string Remembered() const {
    std::ifstream in(dir_.path() / "cache" / "brisko" / "unit-kinds");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  TempDir dir_;
};

const std::string kHeading =
    "# brisko: the kind each unit given by address speaks; safe to delete\n";

TEST_F(RememberedKindTest, AJsonUnitIsOneRequestFromTheSecondRunOn) {
  std::string address;
  std::string firstBlock;
  {
    Sim unit({"--protocol", "dsiot", "--seed", "5"});
    address = unit.address();
    auto first = Status(address);
    ASSERT_EQ(first.exit_code, 0) << first.err;
    firstBlock = first.out;
    auto second = Status(address);
    EXPECT_EQ(second.exit_code, 0) << second.err;
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(second.out.substr(0, second.out.find("Inside")),
              first.out.substr(0, first.out.find("Inside")));
    EXPECT_EQ(targetsOf(unit.Requests()),
              (std::vector<std::string>{"GET /common/basic_info", "POST /dsiot/multireq",
                                        "POST /dsiot/multireq"}));
  }
  EXPECT_EQ(Remembered(), kHeading + address + " dsiot\n");

  // Another unit at the address, of another kind: probed again, its line
  // replaced.
  Sim classic({}, {}, address);
  auto third = Status(address);
  EXPECT_EQ(third.exit_code, 0) << third.err;
  EXPECT_TRUE(third.out.starts_with("Current " + address + ":\nName: Living room\n")) << third.out;
  EXPECT_EQ(Remembered(), kHeading + address + " classic\n");
  auto fourth = Status(address);
  EXPECT_EQ(fourth.exit_code, 0) << fourth.err;
  std::vector<std::string> targets = targetsOf(classic.Requests());
  ASSERT_EQ(targets.size(), 1u + 4u + 4u);
  EXPECT_EQ(targets[0], "POST /dsiot/multireq");
  EXPECT_EQ(targets[1], "GET /common/basic_info");
  EXPECT_EQ(targets[5], "GET /common/basic_info");
}

TEST_F(RememberedKindTest, AnAirBaseUnitIsItsFiveReadsFromTheSecondRunOn) {
  Sim unit({"--protocol", "airbase", "--zones", "Living,Bed 2"});
  for (int run = 0; run < 2; ++run) {
    auto status = Status(unit.address());
    EXPECT_EQ(status.exit_code, 0) << status.err;
  }
  const std::vector<std::string> reads = {
      "GET /skyfi/common/basic_info", "GET /skyfi/aircon/get_model_info",
      "GET /skyfi/aircon/get_control_info", "GET /skyfi/aircon/get_sensor_info",
      "GET /skyfi/aircon/get_zone_setting"};
  std::vector<std::string> expected = {"GET /common/basic_info", "POST /dsiot/multireq"};
  expected.insert(expected.end(), reads.begin(), reads.end());
  expected.insert(expected.end(), reads.begin(), reads.end());
  EXPECT_EQ(targetsOf(unit.Requests()), expected);
}

// Where the cache goes, and a cache that cannot be read or written: the run
// is the one it would be without it, probes and all.
TEST_F(RememberedKindTest, ACacheThatCannotBeReadOrWrittenCostsOnlyTheProbes) {
  const std::string file = (dir_.path() / "a-file").string();
  std::ofstream(file) << "not a folder\n";
  const std::filesystem::path open = dir_.path() / "open" / "brisko";
  std::filesystem::create_directories(open);
  std::filesystem::permissions(open, std::filesystem::perms::all);
  struct Case {
    const char* name;
    std::string cache;
    std::size_t probes;  // of two runs
  };
  const Case cases[] = {
      {"no XDG_CACHE_HOME: HOME's .cache", "", 1},
      {"a relative XDG_CACHE_HOME, which XDG's rules say to ignore", "relative", 1},
      {"a file where the folder would be", file, 2},
      {"a folder others may write to", open.parent_path().string(), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sim unit({"--protocol", "dsiot", "--seed", "5"});
    std::string head;
    for (int run = 0; run < 2; ++run) {
      auto status = Run({"status", "-q", "-a", unit.address()}, c.cache);
      EXPECT_EQ(status.exit_code, 0) << status.err;
      EXPECT_EQ(status.err, "");
      std::string shown = status.out.substr(0, status.out.find("Inside"));
      if (run > 0) {
        EXPECT_EQ(shown, head);
      }
      head = shown;
    }
    std::vector<std::string> targets = targetsOf(unit.Requests());
    EXPECT_EQ(static_cast<std::size_t>(
                  std::count(targets.begin(), targets.end(), "GET /common/basic_info")),
              c.probes);
  }
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / ".cache" / "brisko" / "unit-kinds"));
}

}  // namespace
}  // namespace e2e
