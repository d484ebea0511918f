// The keys of the units that need one, as the configuration file gives them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "cmd/brisko/config/adapter_key.hpp"
#include "cmd/brisko/settings/settings_file.hpp"
#include "tests/driver/temp_folder.hpp"

namespace {

const std::string kKey = "8203917461530";

class KeyConfigTest : public TempFolderTest {
 protected:
  std::pair<Settings, brisko::Error> Read(const std::string& content) {
    std::string path = (dir_ / "config.yaml").string();
    std::ofstream(path, std::ios::binary) << content;
    return ReadConfigForRun(path, ConfigPresence::kOptional);
  }
};

TEST_F(KeyConfigTest, TakesKeyKeysAndUuid) {
  auto [config, err] = Read("address: 10.0.0.5\nkey: " + kKey +
                            "\nkeys:\n  10.0.0.7: '8203917461531'\n  0a:1b:2c:3d:4e:5f: " + kKey +
                            "\nuuid: 0123ABCD-0123-abcd-0123-456789ABCDEF\n");
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(config.address, "10.0.0.5");
  EXPECT_EQ(config.key, kKey);
  using Keys = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(config.keys, (Keys{{"10.0.0.7", "8203917461531"}, {"0a:1b:2c:3d:4e:5f", kKey}}));
  EXPECT_EQ(config.uuid, "0123abcd0123abcd0123456789abcdef");

  auto [empty, emptyErr] = Read("key:\nkeys:\nuuid: ~\n");
  ASSERT_FALSE(emptyErr) << emptyErr.Message();
  EXPECT_EQ(empty.key, "");
  EXPECT_TRUE(empty.keys.empty());
  EXPECT_EQ(empty.uuid, "");
}

// No message shows a key, right or wrong.
TEST_F(KeyConfigTest, RefusesWhatIsNoKeyWithoutShowingIt) {
  const std::string kShort = "820391746153";
  struct Case {
    std::string content;
    std::string error;
  };
  const Case cases[] = {
      {"key: " + kShort + "\n",
       "line 1, column 6: key: a key is the 13 digits on the adapter's sticker"},
      {"key: [" + kKey + "]\n", "line 1, column 6: key is a list, not a scalar"},
      {"keys:\n  10.0.0.7: " + kShort + "\n",
       "line 2, column 13: keys: a key is the 13 digits on the adapter's sticker"},
      {"keys:\n  10.0.0.7: {a: b}\n", "line 2, column 13: keys is a mapping, not a scalar"},
      {"keys: " + kKey + "\n",
       "line 1, column 7: keys is a scalar, not a mapping of unit addresses or MACs to keys"},
      {"keys:\n  ~: " + kKey + "\n",
       "line 2, column 3: a unit under keys: is named by its address or MAC"},
      {"keys:\n  10.0.0.7: " + kKey + "\n  10.0.0.7: " + kKey + "\n",
       "line 3, column 3: duplicate key \"10.0.0.7\", first at line 2, column 3"},
      {"uuid: 0123\n", "line 1, column 7: uuid is not 32 hex digits (a UUID, dashes optional)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    auto [config, err] = Read(c.content);
    EXPECT_EQ(err.Message(), "Unmarshal error: " + c.error);
    EXPECT_EQ(err.Message().find(kShort), std::string::npos);
  }
}

// A unit under keys: is named as --address names one, or by its MAC.
TEST_F(KeyConfigTest, AUnitUnderKeysIsAnAddressOrAMac) {
  auto [config, err] = Read("keys:\n  8080: " + kKey + "\n");
  EXPECT_TRUE(
      err.Message().starts_with("keys: unit \"8080\" at line 2, column 3 is not a host name"))
      << err.Message();
  EXPECT_EQ(err.Message().find(kKey), std::string::npos);
  auto [macs, macErr] =
      Read("keys:\n  40-9F-38-D1-07-AC: " + kKey + "\n  kitchen.lan: " + kKey + "\n");
  EXPECT_FALSE(macErr) << macErr.Message();
  EXPECT_EQ(macs.keys.size(), 2u);
}

// A key put where a unit's name, or a key's name, belongs is shown as a key
// is, its first two digits; shorter numbers stay as they are.
TEST_F(KeyConfigTest, AKeyIsMaskedWhereverAMessageWouldShowIt) {
  const std::string masked = "82***********";
  auto [asUnit, unitErr] = Read("keys:\n  " + kKey + ": " + kKey + "\n");
  EXPECT_EQ(unitErr.Message(), "keys: unit \"" + masked +
                                   "\" at line 2, column 3 is not a host name, an IPv4 address of "
                                   "four parts or a bracketed IPv6 address");
  auto [asName, nameErr] = Read("'" + kKey + "': 1\naddress: 10.0.0.5\n");
  EXPECT_FALSE(nameErr) << nameErr.Message();
  EXPECT_EQ(asName.address, "10.0.0.5");
  auto [warned, _] = LoadConfig((dir_ / "config.yaml").string(), ConfigPresence::kOptional);
  ASSERT_EQ(warned.warnings.size(), 1u);
  EXPECT_TRUE(warned.warnings[0].starts_with("Ignoring unknown key \"" + masked +
                                             "\" at line 1, column 1 of "))
      << warned.warnings[0];
  auto [inYaml, yamlErr] = Read("a: [" + kKey + "0, 12\n");
  EXPECT_TRUE(yamlErr);
  EXPECT_EQ(yamlErr.Message().find(kKey), std::string::npos) << yamlErr.Message();
  EXPECT_EQ(MaskedKeys("line 12, column 34: 1234567890123 and 123456789012"),
            "line 12, column 34: 12*********** and 123456789012");
}

}  // namespace
