// The kinds kept between runs for the units given by address: the file's
// lines, their rewrite, and a cache that cannot be read or written.

#include "cmd/brisko/cache/kind_cache.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/driver/temp_folder.hpp"

namespace {

using daikin::UnitKind;
namespace fs = std::filesystem;

const std::string kHeading =
    "# brisko: the kind each unit given by address speaks; safe to delete\n";

TEST(KindCacheFile, EachLineIsAnAddressAndAKindAndAnythingElseIsNoMemory) {
  auto kinds = detail::ParseKinds(
      "# a comment\n\n192.168.1.20 dsiot\nkitchen.local:8080 airbase\n[fe80::1]:80 classic\n"
      "192.168.1.21 Dsiot\n192.168.1.22  dsiot\n 192.168.1.23 dsiot\n192.168.1.24\n"
      "192.168.1.25 unknown\n192.168.1.20 classic");
  EXPECT_EQ(kinds, (std::map<std::string, UnitKind, std::less<>>{
                       {"192.168.1.20", UnitKind::kClassic},
                       {"kitchen.local:8080", UnitKind::kAirBase},
                       {"[fe80::1]:80", UnitKind::kClassic},
                   }));
}

TEST(KindCacheFile, TheUnitRememberedLastIsTheNewestLine) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"a first line", "", kHeading + "10.0.0.7 dsiot\n"},
      {"another unit's line stays", kHeading + "10.0.0.8 airbase\n",
       kHeading + "10.0.0.8 airbase\n10.0.0.7 dsiot\n"},
      {"its own line goes", kHeading + "10.0.0.7 classic\n10.0.0.8 airbase\n",
       kHeading + "10.0.0.8 airbase\n10.0.0.7 dsiot\n"},
      {"broken and repeated lines go",
       "10.0.0.8 classic\nnonsense\n10.0.0.7 classic\n10.0.0.8 airbase\n10.0.0.7 classic\n",
       kHeading + "10.0.0.8 airbase\n10.0.0.7 dsiot\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detail::WithKind(c.before, "10.0.0.7", UnitKind::kDsiot), c.after);
  }

  // An address that no line can hold is not written: it would read back as
  // a comment, or as another line.
  for (const char* unheld : {"", "#10.0.0.7", "10.0.0.7 x", "10.0.0.7\n10.0.0.9"}) {
    SCOPED_TRACE(unheld);
    EXPECT_EQ(detail::WithKind("10.0.0.8 airbase\n", unheld, UnitKind::kDsiot),
              kHeading + "10.0.0.8 airbase\n");
  }

  // The oldest lines go beyond the bound.
  std::string full;
  for (std::size_t i = 0; i < kMaxRememberedUnits; ++i) {
    full += "10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256) + " classic\n";
  }
  auto kept = detail::ParseKinds(detail::WithKind(full, "10.0.0.7", UnitKind::kAirBase));
  EXPECT_EQ(kept.size(), kMaxRememberedUnits);
  EXPECT_FALSE(kept.contains("10.1.0.0"));
  EXPECT_TRUE(kept.contains("10.1.0.1"));
  EXPECT_EQ(kept["10.0.0.7"], UnitKind::kAirBase);
}

class KindCacheTest : public TempFolderTest {};

TEST_F(KindCacheTest, RemembersEachUnitsKindInAFolderItMakes) {
  const fs::path folder = dir_ / "cache" / "brisko";
  KindCache cache(io::SystemDisk(), folder.string());
  auto [none, err] = cache.Recall("10.0.0.7");
  EXPECT_EQ(none, UnitKind::kUnknown);
  EXPECT_FALSE(err) << err.Message();
  EXPECT_FALSE(fs::exists(folder)) << "reading makes nothing";

  ASSERT_FALSE(cache.Remember("10.0.0.7", UnitKind::kDsiot));
  ASSERT_FALSE(cache.Remember("10.0.0.8", UnitKind::kAirBase));
  ASSERT_FALSE(cache.Remember("10.0.0.9", UnitKind::kUnknown));
  EXPECT_EQ(cache.Recall("10.0.0.7").first, UnitKind::kDsiot);
  EXPECT_EQ(cache.Recall("10.0.0.8").first, UnitKind::kAirBase);
  EXPECT_EQ(cache.Recall("10.0.0.9").first, UnitKind::kUnknown);

  std::ifstream in(folder / "unit-kinds");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), kHeading + "10.0.0.7 dsiot\n10.0.0.8 airbase\n");
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(folder / "unit-kinds").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

// A cache another may write to is no memory, and is not written to.
TEST_F(KindCacheTest, AFolderOthersMayWriteToIsNeitherReadNorWritten) {
  const fs::path folder = dir_ / "brisko";
  KindCache cache(io::SystemDisk(), folder.string());
  ASSERT_FALSE(cache.Remember("10.0.0.7", UnitKind::kDsiot));
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  auto [kind, err] = cache.Recall("10.0.0.7");
  EXPECT_EQ(kind, UnitKind::kUnknown);
  EXPECT_TRUE(err);
  EXPECT_TRUE(cache.Remember("10.0.0.7", UnitKind::kClassic));
  ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
  EXPECT_EQ(cache.Recall("10.0.0.7").first, UnitKind::kDsiot);
}

}  // namespace
