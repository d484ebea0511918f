// What lets a unit that needs a key in: its key, the terminal UUID, the
// certificate it showed first.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "api/daikin.hpp"
#include "cmd/brisko/config/adapter_key.hpp"
#include "cmd/brisko/config/unit_address.hpp"
#include "cmd/brisko/run/secure_units.hpp"
#include "cmd/brisko/trust/known_units.hpp"
#include "cmd/brisko/trust/state_dir.hpp"
#include "cmd/brisko/trust/terminal_uuid.hpp"
#include "pkg/text/uuid.hpp"
#include "tests/driver/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

class StateTest : public TempFolderTest {
 protected:
  static std::string Text(const fs::path& file) { return support::FileText(file); }
};

TEST(AdapterKey, ThirteenDigitsAndTheMaskShowsTwo) {
  EXPECT_FALSE(CheckAdapterKey("8203917461530"));
  for (const char* bad :
       {"", "820391746153", "82039174615301", "820391746153a", " 8203917461530"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(CheckAdapterKey(bad).Message(), "a key is the 13 digits on the adapter's sticker");
  }
  EXPECT_EQ(MaskedKey("820391746153"), "82**********");
  EXPECT_EQ(MaskedKey("8"), "8");
  EXPECT_EQ(MaskedKey(""), "");
}

TEST(Normalized, UuidsAndMacsInTheFormsPeopleWriteThem) {
  EXPECT_EQ(text::NormalizedUuid("0123456789ABCDEF0123456789abcdef"),
            "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(text::NormalizedUuid("01234567-89ab-cdef-0123-456789abcdef"),
            "0123456789abcdef0123456789abcdef");
  for (const char* bad :
       {"", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdeg",
        "0123-4567-89ab-cdef-0123-456789abcdef", "01234567-89ab-cdef-0123-456789abcdef0"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(text::NormalizedUuid(bad));
  }
  EXPECT_EQ(NormalizedMac("0a:1b:2c:3d:4e:5f"), "0A1B2C3D4E5F");
  EXPECT_EQ(NormalizedMac("0A-1B-2C-3D-4E-5F"), "0A1B2C3D4E5F");
  EXPECT_EQ(NormalizedMac("0A1B2C3D4E5F"), "0A1B2C3D4E5F");
  EXPECT_FALSE(NormalizedMac("10.0.0.7"));
  EXPECT_FALSE(NormalizedMac("0A1B2C3D4E5"));
}

TEST_F(StateTest, TheTerminalUuidIsMadeOnceAndKeptPrivate) {
  auto [first, err] = TerminalUuid(dir_.string());
  ASSERT_FALSE(err) << err.Message();
  EXPECT_EQ(text::NormalizedUuid(first), first);
  auto [second, again] = TerminalUuid(dir_.string());
  EXPECT_EQ(second, first);
  struct stat info {};
  ASSERT_EQ(stat((dir_ / "terminal-uuid").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Another folder, another user: another UUID.
  fs::create_directory(dir_ / "other");
  EXPECT_NE(TerminalUuid((dir_ / "other").string()).first, first);

  std::ofstream(dir_ / "terminal-uuid") << "not a uuid\n";
  auto [none, broken] = TerminalUuid(dir_.string());
  EXPECT_EQ(none, "");
  EXPECT_NE(broken.Message().find("holds no terminal UUID: delete it"), std::string::npos);
}

TEST_F(StateTest, KnownUnitsTrustTheFirstCertificateAndRefuseAnother) {
  const std::string a(64, 'a'), b(64, 'b');
  const fs::path path = dir_ / "known-units";
  {
    KnownUnits known(path.string());
    EXPECT_FALSE(known.Check("10.0.0.7", a));
    EXPECT_FALSE(known.Check("10.0.0.7", a));
    EXPECT_FALSE(known.Check("10.0.0.8", b));
  }
  EXPECT_EQ(Text(path), "10.0.0.7 " + a + "\n10.0.0.8 " + b + "\n");

  KnownUnits later(path.string());
  EXPECT_FALSE(later.Check("10.0.0.8", b));
  brisko::Error changed = later.Check("10.0.0.7", b);
  EXPECT_EQ(changed.Message(),
            "the unit's certificate is not the one it showed before (SHA-256 " + b +
                "); if its adapter was replaced, delete the line of 10.0.0.7 from \"" +
                path.string() + "\"");
  EXPECT_EQ(later.Check("10.0.0.9", "").Message(), "the unit showed no certificate");
}

// A broken file refuses every unit rather than let one through unchecked.
TEST(KnownUnitsFile, EveryLineIsAnAddressAndAFingerprint) {
  const std::string a(64, 'a');
  std::map<std::string, std::string, std::less<>> known;
  EXPECT_FALSE(detail::ParseKnownUnits("# comment\n\n10.0.0.7 " + a + "\nhost:443 " + a, known));
  EXPECT_EQ(known.size(), 2u);
  for (const std::string& bad : {std::string("10.0.0.7\n"), "10.0.0.7 " + a + "0\n", " " + a + "\n",
                                 "10.0.0.7  " + a + "\n", "10.0.0.7 " + std::string(64, 'A')}) {
    SCOPED_TRACE(bad);
    std::map<std::string, std::string, std::less<>> into;
    EXPECT_EQ(detail::ParseKnownUnits("10.0.0.6 " + a + "\n" + bad, into).Message(),
              "line 2 is not an address and a SHA-256 fingerprint");
  }
}

TEST_F(StateTest, EachUnitGetsItsOwnKeyElseTheCommonOneElseAnError) {
  ASSERT_EQ(setenv("XDG_STATE_HOME", dir_.c_str(), 1), 0);
  SecureUnits secure(KeySettings{
      .key = "1111111111111",
      .keys = {{"10.0.0.7", "2222222222222"}, {"0a:1b:2c:3d:4e:5f", "3333333333333"}},
      .uuid = std::string(32, 'c'),
  });
  EXPECT_TRUE(secure.HasKeyFor("10.0.0.7"));
  EXPECT_TRUE(secure.HasKeyFor("10.0.0.9"));
  struct Case {
    std::string address, mac, key;
  };
  for (const Case& c :
       {Case{"10.0.0.7", "", "2222222222222"}, Case{"10.0.0.8", "0A1B2C3D4E5F", "3333333333333"},
        Case{"10.0.0.9", "0A1B2C3D4E50", "1111111111111"}}) {
    SCOPED_TRACE(c.address);
    daikin::http::KeyAccess access;
    ASSERT_FALSE(secure.AccessFor(c.address, c.mac, access));
    EXPECT_EQ(access.key, c.key);
    EXPECT_EQ(access.uuid, std::string(32, 'c'));
  }
  // The UUID came from the file: none was made.
  EXPECT_FALSE(fs::exists(dir_ / "brisko" / "terminal-uuid"));

  SecureUnits keyless(KeySettings{.key = "", .keys = {{"10.0.0.7", "2222222222222"}}, .uuid = ""});
  EXPECT_FALSE(keyless.HasKeyFor("10.0.0.8"));
  daikin::http::KeyAccess access;
  EXPECT_EQ(keyless.AccessFor("10.0.0.8", "", access).Message(),
            "needs the key from its adapter's sticker (--key, or keys: in the configuration file)");
  unsetenv("XDG_STATE_HOME");
}

// The system's reason in the tool's lower case, as in every other message.
TEST(StateFolder, AFolderThatCannotBeMadeIsTheSystemsReasonInLowerCase) {
  ASSERT_EQ(setenv("XDG_STATE_HOME", "/proc/nope", 1), 0);
  EXPECT_EQ(StateDir().second.Message(), "cannot make \"/proc/nope\": no such file or directory");
  unsetenv("XDG_STATE_HOME");
}

}  // namespace
