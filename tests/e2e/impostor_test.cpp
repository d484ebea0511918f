// A host of the LAN that claims a secure unit: it answers discovery from
// its own address with the real unit's MAC and en_secure=1, shows a
// certificate of its own and answers 403, hoping for the terminal UUID and
// the key. On the test network, beside the real unit (brisko-sim
// --protocol secure).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/sim_network.hpp"
#include "tests/support/peer_link.hpp"
#include "tests/support/tls_peer.hpp"
#include "tests/support/udp.hpp"

namespace e2e {
namespace {

const std::string kKey = "8203917461530";
const std::string kMac = "0A1B2C3D4E5F";

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The discovery answer of a secure unit, as the adapters send it.
std::string secureAnswer(const std::string& mac) {
  return "ret=OK,type=aircon,reg=eu,dst=1,ver=1_14_88,rev=4F2A9C1,pow=1,err=0,location=0,"
         "name=%4c%69%76%69%6e%67%20%72%6f%6f%6d,icon=0,method=home only,port=30050,id=,pw=,"
         "lpw_flag=0,adp_kind=3,pv=2,cpv=2,cpv_minor=00,led=1,en_setzone=1,mac=" +
         mac + ",adp_mode=run,en_hol=0,grp_name=,en_grp=0,en_secure=1";
}

// An impostor in one unit namespace: discovery answers and HTTPS on 443.
struct Impostor {
  std::unique_ptr<support::TlsPeer> https;
  std::unique_ptr<support::UdpAnswerer> discovery;
};

// Unit 1 is the real adapter, its certificate kept in a folder so that it
// can start again elsewhere; units 2 and 3 are free for impostors, or for
// the real unit after a move.
class ImpostorTest : public SimNetworkTest {
 protected:
  void SetUp() override {
    if (!CanBuildNetworks()) GTEST_SKIP() << "needs root to build the test network's namespaces";
    ASSERT_NO_FATAL_FAILURE(StartUnits("im", "10.217.0", {realUnit()}, {}, 2));
  }

  std::vector<std::string> realUnit() const {
    return {"--protocol",  "secure", "--key", kKey,          "--listen",
            "0.0.0.0:443", "--mac",  kMac,    "--state-dir", (dir().path() / "adapter").string()};
  }

  Impostor ImpostorIn(int k, const std::string& mac) {
    Impostor impostor;
    support::RunInNamespace(Namespace(k), [&] {
      impostor.https =
          std::make_unique<support::TlsPeer>(support::TlsPeer::Act::kForbidden, "0.0.0.0", 443);
      impostor.discovery =
          std::make_unique<support::UdpAnswerer>(std::vector<std::string>{secureAnswer(mac)});
    });
    return impostor;
  }

  support::ProcessResult Status(std::vector<std::string> args) {
    args.insert(args.begin(), {"status", "-q"});
    return InClient(args, {"XDG_STATE_HOME=" + state().string()});
  }

  std::filesystem::path state() const { return dir().path() / "state"; }
  std::filesystem::path known() const { return state() / "brisko" / "known-units"; }

  // The real unit's block, as every run prints it.
  static bool ReadUnit(const support::ProcessResult& run, const std::string& address) {
    return run.out.find("Current " + address + ":\nName: Living room\n") != std::string::npos;
  }
};

TEST_F(ImpostorTest, TheImpostorIsSentNoRequestWhateverGivesTheKey) {
  auto first = Status({"--key", kKey, "--trust-new"});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  ASSERT_TRUE(ReadUnit(first, Unit(1))) << first.out;

  Impostor impostor = ImpostorIn(2, kMac);
  const std::string byMac = dir().Write("by-mac.yaml", "keys:\n  " + kMac + ": '" + kKey + "'\n");
  const std::string byAddress =
      dir().Write("by-address.yaml", "keys:\n  " + Unit(1) + ": '" + kKey + "'\n");
  const std::string claimed =
      "Get \"https://" + Unit(2) +
      "/common/basic_info\": the unit claims the MAC of a known unit (" + kMac + ", last at " +
      Unit(1) + ") but shows another certificate (SHA-256 " + impostor.https->Fingerprint() +
      "); if that unit's adapter was replaced, delete the line of " + Unit(1) + " from \"" +
      known().string() + "\"";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {"key: for every unit", {"--key", kKey}, claimed},
      {"keys: by MAC", {"-c", byMac}, claimed},
      {"keys: by address",
       {"-c", byAddress},
       Unit(2) + ": needs the key from its adapter's sticker (--key, or keys: in the "
                 "configuration file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = Status(c.args);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(ReadUnit(run, Unit(1))) << run.out;
    EXPECT_EQ(run.err, ErrorLine(c.error));
  }
  // Not one request: neither the UUID of the real unit nor the key.
  EXPECT_EQ(impostor.https->Requests(), std::vector<std::string>{});

  // A host that claims a MAC of its own is met for the first time: it gets
  // no connection at all.
  Impostor another = ImpostorIn(3, "0A1B2C3D4E99");
  auto later = Status({"--key", kKey});
  EXPECT_EQ(later.exit_code, 1);
  EXPECT_TRUE(ReadUnit(later, Unit(1))) << later.out;
  EXPECT_NE(later.err.find(ErrorLine(Unit(3) + ": a secure unit met for the first time; run once "
                                               "with --trust-new to trust it (or name it with "
                                               "--address)")),
            std::string::npos)
      << later.err;
  EXPECT_EQ(another.https->Handshakes(), 0);
  EXPECT_EQ(impostor.https->Requests(), std::vector<std::string>{});
}

// DHCP gives the unit another address: it is still known by its MAC and
// its certificate, and keeps its UUID; its line follows it.
TEST_F(ImpostorTest, AUnitThatMovedIsKnownByItsMacAndPin) {
  auto first = Status({"--key", kKey, "--trust-new"});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  std::string pinned = fileText(known());
  ASSERT_NE(pinned.find(Unit(1) + " " + kMac + " "), std::string::npos) << pinned;
  const std::string uuid = pinned.substr(pinned.rfind(' ') + 1);

  sims_.clear();
  auto moved = SimIn(3, realUnit());
  auto later = Status({"--key", kKey});
  EXPECT_EQ(later.exit_code, 0) << later.err;
  EXPECT_TRUE(ReadUnit(later, Unit(3))) << later.out;
  std::string now = fileText(known());
  EXPECT_EQ(now.find(Unit(1) + " "), std::string::npos) << now;
  EXPECT_NE(now.find(Unit(3) + " " + kMac + " "), std::string::npos) << now;
  EXPECT_EQ(now.substr(now.rfind(' ') + 1), uuid);
}

}  // namespace
}  // namespace e2e
