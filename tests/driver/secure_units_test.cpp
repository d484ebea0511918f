// What lets a unit that needs a key in: its key, the trust decision from
// what brisko pinned of it (certificate, MAC, its own terminal UUID), and
// the files that keep it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/daikin.hpp"
#include "cmd/brisko/config/adapter_key.hpp"
#include "cmd/brisko/config/unit_address.hpp"
#include "cmd/brisko/run/secure_units.hpp"
#include "cmd/brisko/trust/pins.hpp"
#include "cmd/brisko/trust/state_dir.hpp"
#include "cmd/brisko/trust/terminal_uuid.hpp"
#include "cmd/brisko/trust/unit_trust.hpp"
#include "pkg/text/uuid.hpp"
#include "tests/driver/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kA(64, 'a'), kB(64, 'b'), kC(64, 'c');
const std::string kMac = "0A1B2C3D4E5F";
const std::string kFirstTime =
    "a secure unit met for the first time; run once with --trust-new to trust it (or name it "
    "with --address)";

// A state folder of the test's own, through XDG_STATE_HOME.
class StateTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ASSERT_EQ(setenv("XDG_STATE_HOME", dir_.c_str(), 1), 0);
  }
  void TearDown() override {
    unsetenv("XDG_STATE_HOME");
    TempFolderTest::TearDown();
  }

  fs::path State(const std::string& name) const { return dir_ / "brisko" / name; }

  static std::string Text(const fs::path& file) { return support::FileText(file); }

  void Put(const std::string& name, const std::string& content) {
    fs::create_directories(dir_ / "brisko");
    fs::permissions(dir_ / "brisko", fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(State(name), std::ios::binary) << content;
    fs::permissions(State(name), fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
  }

  // The pins the file holds now, read as the next run reads them.
  std::vector<Pin> Pins() const {
    auto [pins, err] = ReadPins(Text(State("known-units")));
    EXPECT_FALSE(err) << err.Message();
    return pins;
  }

  // One run's decision and the certificate its unit shows: the UUID it was
  // given, or the refusal.
  struct Met {
    std::string uuid;
    std::string refusal;
  };
  static Met Meet(UnitTrust& trust, const Contact& contact, const std::string& fingerprint) {
    Admission admission = trust.Admit(contact);
    if (admission.refused) return {"", admission.refused.Message()};
    if (auto err = admission.checkCertificate(fingerprint)) return {"", err.Message()};
    return {admission.uuid, ""};
  }
};

TEST(AdapterKey, ThirteenDigitsAndTheMaskShowsTwo) {
  EXPECT_FALSE(CheckAdapterKey("8203917461530"));
  // Nothing, 12 digits, 14 digits, a letter in the last place, and a leading space, which is not
  // trimmed.
  for (const char* bad :
       {"", "820391746153", "82039174615301", "820391746153a", " 8203917461530"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(CheckAdapterKey(bad).Message(), "a key is the 13 digits on the adapter's sticker");
  }
  // The mask keeps the length: 12 characters become two digits and ten stars. Text of two
  // characters or fewer has nothing left to hide.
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

// The readers' table: what an editor or a hand makes of the file, taken or
// refused with its line and what was expected.
TEST(Pins, TheReaderTakesWhatHandsAndEditorsWriteAndNamesTheRest) {
  const std::string upper(64, 'A');
  const std::string colons = [] {
    std::string text;
    for (int i = 0; i < 32; ++i) text += i == 0 ? "aa" : ":aa";
    return text;
  }();
  const std::string uuid(32, 'd');
  struct Case {
    std::string name;
    std::string content;
    std::vector<Pin> pins;  // when taken
    std::string refusal;    // else
  };
  const Pin pin{"10.0.0.7", kMac, kA, uuid};
  const Pin old{"10.0.0.7", "", kA, ""};
  const std::vector<Case> cases = {
      {"as brisko writes it", WritePins({pin}), {pin}, ""},
      {"no final line feed", "10.0.0.7 0A1B2C3D4E5F " + kA + " " + uuid, {pin}, ""},
      {"CRLF", "10.0.0.7 0A1B2C3D4E5F " + kA + " " + uuid + "\r\n", {pin}, ""},
      {"tabs and runs of blanks",
       "  10.0.0.7\t0a:1b:2c:3d:4e:5f \t " + kA + "   " + uuid + " \n",
       {pin},
       ""},
      {"upper-case hex", "10.0.0.7 0A1B2C3D4E5F " + upper + " " + std::string(32, 'D'), {pin}, ""},
      {"a fingerprint as openssl prints it",
       "10.0.0.7 0A1B2C3D4E5F " + colons + " " + uuid,
       {pin},
       ""},
      {"the old form", "# comment\n\n10.0.0.7 " + kA + "\n", {old}, ""},
      {"the old form in CRLF with no final line feed", "10.0.0.7 " + upper + "\r", {old}, ""},
      {"a unit that moved away", "- 0A1B2C3D4E5F " + kA + " -\n", {{"", kMac, kA, ""}}, ""},
      {"three fields",
       "10.0.0.7 " + kA + " " + uuid + "\n",
       {},
       "line 1: 3 fields where an address, a MAC, a SHA-256 fingerprint and a UUID were expected"},
      {"two lines run together",
       "10.0.0.9 " + kA + "127.0.0.1:9443 " + kA + "\n",
       {},
       "line 1: 3 fields where an address, a MAC, a SHA-256 fingerprint and a UUID were expected"},
      {"a short fingerprint",
       "10.0.0.6 " + kA + "\n10.0.0.7 " + kA.substr(1) + "\n",
       {},
       "line 2: the second field is no SHA-256 fingerprint (64 hex digits)"},
      {"no address",
       "10.0.0.1:99999 0A1B2C3D4E5F " + kA + " " + uuid + "\n",
       {},
       "line 1: the first field is no unit address"},
      {"no MAC",
       "10.0.0.7 0A1B2C3D4E " + kA + " " + uuid + "\n",
       {},
       "line 1: the second field is no MAC (12 hex digits)"},
      {"no UUID",
       "10.0.0.7 0A1B2C3D4E5F " + kA + " " + uuid + "0\n",
       {},
       "line 1: the fourth field is no UUID (32 hex digits)"},
      {"neither address nor MAC",
       "- - " + kA + " " + uuid + "\n",
       {},
       "line 1: neither an address nor a MAC names the unit"},
      {"garbage",
       std::string("\x7f"
                   "ELF\x02\x01",
                   6),
       {},
       "line 1: 1 field where an address, a MAC, a SHA-256 fingerprint and a UUID were expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [pins, err] = ReadPins(c.content);
    EXPECT_EQ(err.Message(), c.refusal);
    EXPECT_EQ(pins, c.pins);
  }
}

TEST_F(StateTest, TheOldTerminalUuidIsReadAsPeopleMayHaveLeftIt) {
  const std::string uuid = "0123456789abcdef0123456789abcdef";
  struct Case {
    std::string content;
    std::string uuid;  // empty: refused
  };
  for (const Case& c : {Case{uuid + "\n", uuid}, Case{uuid, uuid}, Case{uuid + "\r\n", uuid},
                        Case{" 0123456789ABCDEF0123456789ABCDEF\t\n", uuid},
                        Case{"01234567-89ab-cdef-0123-456789abcdef\n", uuid},
                        Case{"not a uuid\n", ""}, Case{"", ""}}) {
    SCOPED_TRACE(c.content);
    Put("terminal-uuid", c.content);
    auto [read, err] = LegacyTerminalUuid(io::SystemDisk(), (dir_ / "brisko").string());
    EXPECT_EQ(read, c.uuid);
    if (c.uuid.empty()) {
      EXPECT_EQ(err.Message(), "\"" + State("terminal-uuid").string() +
                                   "\": line 1 is no terminal UUID (32 hex digits); delete the "
                                   "file, and the units registered with it are registered anew "
                                   "with their key");
    }
  }
  fs::remove(State("terminal-uuid"));
  EXPECT_EQ(LegacyTerminalUuid(io::SystemDisk(), (dir_ / "brisko").string()).first, "");
}

// A unit met through discovery is trusted only by its pin, or on a run
// that says to trust new units; a unit that moved is known by its MAC, and
// a second host that claims a known MAC is refused.
TEST_F(StateTest, TheDecisionFollowsThePinsByMacAndByAddress) {
  const Contact unit{"10.0.0.7", kMac, false};
  {
    UnitTrust cautious(io::SystemDisk(), FirstContact::kRefuse, "");
    EXPECT_EQ(Meet(cautious, unit, kA).refusal, kFirstTime);
    EXPECT_FALSE(fs::exists(State("known-units")));
  }
  std::string uuid;
  {
    UnitTrust trusting(io::SystemDisk(), FirstContact::kTrust, "");
    Met first = Meet(trusting, unit, kA);
    ASSERT_EQ(first.refusal, "");
    uuid = first.uuid;
    EXPECT_EQ(text::NormalizedUuid(uuid), uuid);
    // Two hosts claim one MAC in one run: the first pinned stands.
    EXPECT_NE(Meet(trusting, {"10.0.0.66", kMac, false}, kB).refusal, "");
    // Another unit gets a UUID of its own.
    Met other = Meet(trusting, {"10.0.0.8", "0A1B2C3D4E50", false}, kC);
    EXPECT_EQ(other.refusal, "");
    EXPECT_NE(other.uuid, uuid);
  }
  EXPECT_EQ(Pins(), (std::vector<Pin>{{"10.0.0.7", kMac, kA, uuid},
                                      {"10.0.0.8", "0A1B2C3D4E50", kC, Pins()[1].uuid}}));
  struct stat info {};
  ASSERT_EQ(stat(State("known-units").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  UnitTrust later(io::SystemDisk(), FirstContact::kRefuse, "");
  // Moved by DHCP: known by its MAC, its UUID kept, its line follows it.
  Met moved = Meet(later, {"10.0.0.9", kMac, false}, kA);
  EXPECT_EQ(moved.refusal, "");
  EXPECT_EQ(moved.uuid, uuid);
  EXPECT_EQ(Pins()[1], (Pin{"10.0.0.9", kMac, kA, uuid}));
  // An impostor with the known MAC and its own certificate, at its own
  // address: refused at its certificate, before any request.
  EXPECT_EQ(Meet(later, {"10.0.0.66", kMac, false}, kB).refusal,
            "the unit claims the MAC of a known unit (0A1B2C3D4E5F, last at 10.0.0.9) but shows "
            "another certificate (SHA-256 " +
                kB + "); if that unit's adapter was replaced, delete the line of 10.0.0.9 from \"" +
                State("known-units").string() + "\"");
  // An impostor with a MAC of its own: met for the first time.
  EXPECT_EQ(Meet(later, {"10.0.0.66", "0A1B2C3D4E99", false}, kB).refusal, kFirstTime);
  // Another host at the old address, with another MAC: a new unit too.
  EXPECT_EQ(Meet(later, {"10.0.0.7", "0A1B2C3D4E99", false}, kB).refusal, kFirstTime);
  EXPECT_EQ(Pins().size(), 2u);
}

// Two runs at once that both meet a unit for the first time: the pin the
// first makes stands against another certificate the second is shown.
TEST_F(StateTest, ARunDoesNotReplaceThePinAnotherMadeMeanwhile) {
  const Contact unit{"10.0.0.7", kMac, false};
  UnitTrust first(io::SystemDisk(), FirstContact::kTrust, "");
  UnitTrust second(io::SystemDisk(), FirstContact::kTrust, "");
  Admission one = first.Admit(unit);
  Admission two = second.Admit(unit);
  ASSERT_FALSE(one.refused || two.refused);
  EXPECT_FALSE(one.checkCertificate(kA));
  EXPECT_EQ(two.checkCertificate(kB).Message(),
            "cannot remember the unit's certificate: another run pinned another certificate for "
            "the unit in \"" +
                State("known-units").string() + "\"");
  EXPECT_EQ(Pins(), (std::vector<Pin>{{"10.0.0.7", kMac, kA, one.uuid}}));
}

// A unit the user named is trusted on first contact and pinned by its
// address; after that its certificate must match, on every handshake.
TEST_F(StateTest, ANamedUnitIsPinnedByItsAddressAndHeldToItsCertificate) {
  const Contact named{"10.0.0.7:8443", "", true};
  UnitTrust trust(io::SystemDisk(), FirstContact::kRefuse, "");
  Admission admission = trust.Admit(named);
  ASSERT_FALSE(admission.refused) << admission.refused.Message();
  EXPECT_FALSE(admission.checkCertificate(kA));
  // A renegotiation that shows another certificate.
  EXPECT_EQ(admission.checkCertificate(kB).Message(),
            "the unit's certificate is not the one it showed before (SHA-256 " + kB +
                "); if its adapter was replaced, delete the line of 10.0.0.7:8443 from \"" +
                State("known-units").string() + "\"");
  EXPECT_EQ(admission.checkCertificate("").Message(), "the unit showed no certificate");

  UnitTrust later(io::SystemDisk(), FirstContact::kRefuse, "");
  EXPECT_EQ(Meet(later, named, kA).uuid, admission.uuid);
  EXPECT_NE(Meet(later, named, kB).refusal, "");
  // Found by discovery at the address it was named by: its MAC is learnt.
  EXPECT_EQ(Meet(later, {"10.0.0.7:8443", kMac, false}, kA).uuid, admission.uuid);
  EXPECT_EQ(Pins(), (std::vector<Pin>{{"10.0.0.7:8443", kMac, kA, admission.uuid}}));
}

// uuid: in the file gives every unit the one UUID; the units registered
// with the old terminal-uuid file keep it.
TEST_F(StateTest, TheCommonAndTheOldUuidServeTheUnitsRegisteredWithThem) {
  const std::string common(32, 'e'), legacy(32, 'f');
  {
    UnitTrust trust(io::SystemDisk(), FirstContact::kTrust, common);
    EXPECT_EQ(Meet(trust, {"10.0.0.7", kMac, false}, kA).uuid, common);
    EXPECT_EQ(Meet(trust, {"10.0.0.8", "", true}, kB).uuid, common);
  }
  fs::remove(State("known-units"));
  Put("terminal-uuid", legacy + "\n");
  Put("known-units", "10.0.0.7 " + kA + "\n");
  UnitTrust trust(io::SystemDisk(), FirstContact::kRefuse, "");
  EXPECT_EQ(Meet(trust, {"10.0.0.7", kMac, false}, kA).uuid, legacy);
  EXPECT_EQ(Pins(), (std::vector<Pin>{{"10.0.0.7", kMac, kA, legacy}}));
}

// A file that breaks the rules refuses every secure unit with its line.
TEST_F(StateTest, AFaultOfTheStateRefusesEverySecureUnit) {
  Put("known-units", "10.0.0.7 " + kA + " 3\n");
  UnitTrust trust(io::SystemDisk(), FirstContact::kTrust, "");
  const std::string fault =
      "\"" + State("known-units").string() +
      "\": line 1: 3 fields where an address, a MAC, a SHA-256 fingerprint and a UUID were "
      "expected";
  EXPECT_EQ(Meet(trust, {"10.0.0.7", "", true}, kA).refusal, fault);
  EXPECT_EQ(Meet(trust, {"10.0.0.8", kMac, false}, kA).refusal, fault);

  fs::permissions(dir_ / "brisko", fs::perms::all, fs::perm_options::replace);
  UnitTrust open(io::SystemDisk(), FirstContact::kTrust, "");
  EXPECT_EQ(Meet(open, {"10.0.0.7", "", true}, kA).refusal,
            "\"" + (dir_ / "brisko").string() + "\" is writable by others (mode 0777)");
}

// A state that cannot be written (a full disk, through the test's disk)
// lets no unit in: its UUID would be registered and then lost.
TEST_F(StateTest, AUnitThatCannotBeRememberedIsRefused) {
  struct FullDisk : io::Disk {
    io::FileRead Read(const std::string& path, std::size_t max, io::Access access) override {
      return io::SystemDisk().Read(path, max, access);
    }
    brisko::Error Update(const std::string& path, std::size_t, const io::FileChange&) override {
      return brisko::Error::New("cannot write \"" + path + "\": no space left on device");
    }
    brisko::Error MakePrivateFolders(const std::string& path) override {
      return io::SystemDisk().MakePrivateFolders(path);
    }
  } full;
  UnitTrust trust(full, FirstContact::kTrust, "");
  EXPECT_EQ(Meet(trust, {"10.0.0.7", "", true}, kA).refusal,
            "cannot remember the unit's certificate: cannot write \"" +
                State("known-units").string() + "\": no space left on device");
}

TEST_F(StateTest, EachUnitGetsItsOwnKeyElseTheCommonOneElseAnError) {
  SecureUnits secure(KeySettings{
      .key = "1111111111111",
      .keys = {{"10.0.0.7", "2222222222222"}, {"0a:1b:2c:3d:4e:5f", "3333333333333"}},
      .uuid = std::string(32, 'c'),
  });
  EXPECT_TRUE(secure.HasKeyFor("10.0.0.7"));
  EXPECT_TRUE(secure.HasKeyFor("10.0.0.9"));
  // Found by discovery (en_secure=1, a MAC), or given by address (no
  // discovery answer).
  auto discovered = [](std::string mac) {
    daikin::UnitClues clues;
    clues.Secure = true;
    clues.Mac = std::move(mac);
    return clues;
  };
  auto byAddress = [](std::string mac) {
    daikin::UnitClues clues;
    clues.Mac = std::move(mac);
    return clues;
  };
  struct Case {
    std::string address;
    daikin::UnitClues clues;
    std::string key;
  };
  const std::vector<Case> cases = {
      {"10.0.0.7", discovered(""), "2222222222222"},
      {"10.0.0.8", byAddress("0a1b2c3d4e5f"), "3333333333333"},
      {"10.0.0.9", byAddress(""), "1111111111111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    daikin::http::KeyAccess access;
    ASSERT_FALSE(secure.AccessFor(c.address, c.clues, access));
    EXPECT_EQ(access.key, c.key);
    EXPECT_EQ(access.uuid, std::string(32, 'c'));
  }
  // An address under keys: names its unit as --address does; a MAC does
  // not, since any host can claim one.
  daikin::http::KeyAccess byMac;
  EXPECT_EQ(secure.AccessFor("10.0.0.10", discovered("0a:1b:2c:3d:4e:5f"), byMac).Message(),
            kFirstTime);

  SecureUnits keyless(KeySettings{.key = "", .keys = {{"10.0.0.7", "2222222222222"}}, .uuid = ""});
  EXPECT_FALSE(keyless.HasKeyFor("10.0.0.8"));
  daikin::http::KeyAccess access;
  EXPECT_EQ(keyless.AccessFor("10.0.0.8", {}, access).Message(),
            "needs the key from its adapter's sticker (--key, or keys: in the configuration file)");
}

// The system's reason in the tool's lower case, as in every other message.
TEST(StateFolder, AFolderThatCannotBeMadeIsTheSystemsReasonInLowerCase) {
  ASSERT_EQ(setenv("XDG_STATE_HOME", "/proc/nope", 1), 0);
  EXPECT_EQ(StateDir(io::SystemDisk()).second.Message(),
            "cannot make \"/proc/nope\": no such file or directory");
  unsetenv("XDG_STATE_HOME");
}

}  // namespace
