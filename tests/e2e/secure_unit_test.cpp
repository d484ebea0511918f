// Units that need a key: the built brisko against brisko-sim --protocol
// secure on loopback, and against peers that fail the handshake.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/sim_network.hpp"
#include "tests/e2e/units.hpp"
#include "tests/support/joined.hpp"
#include "tests/support/process.hpp"
#include "tests/support/raw_peer.hpp"

namespace e2e {
namespace {

const std::string kKey = "8203917461530";
const std::string kOtherKey = "8203917461531";
const std::vector<std::string> kSecure = {"--protocol", "secure", "--key", kKey};

size_t countWith(const std::vector<std::string>& lines, std::string_view part) {
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find(part) != std::string::npos;
  }));
}

// brisko with a state folder of the test's own, so that no run touches the
// user's.
class SecureUnitTest : public ::testing::Test {
 protected:
  support::ProcessResult Run(const std::vector<std::string>& args) {
    support::ProcessOptions options;
    options.argv = {"/usr/bin/env", "XDG_STATE_HOME=" + state().string(), support::BriskoPath()};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.cwd = dir_.path().string();
    return support::Run(options);
  }

  std::filesystem::path state() const { return dir_.path() / "state"; }
  std::string Uuid() const {
    std::string text = support::FileText(state() / "brisko" / "terminal-uuid");
    return text.substr(0, text.find('\n'));
  }

  // Neither the key nor the terminal UUID reaches any output.
  void ExpectNoSecret(const support::ProcessResult& result, const std::string& uuid) {
    for (const std::string* stream : {&result.out, &result.err}) {
      EXPECT_EQ(stream->find(kKey), std::string::npos) << *stream;
      EXPECT_EQ(stream->find(kKey.substr(2)), std::string::npos) << *stream;
      if (!uuid.empty()) {
        EXPECT_EQ(stream->find(uuid), std::string::npos) << *stream;
      }
    }
  }

  TempDir dir_;
};

TEST_F(SecureUnitTest, StatusOnAndOffWithTheKeyRegisterOnceAndCostOneFullHandshake) {
  Sim unit(kSecure);
  auto status = Run({"status", "-q", "-a", unit.address(), "--key", kKey});
  EXPECT_EQ(status.exit_code, 0) << status.err;
  EXPECT_EQ(status.err, "");
  EXPECT_TRUE(status.out.starts_with("Current " + unit.address() + ":\nName: Living room\n"))
      << status.out;
  auto on = Run({"on", "-q", "-a", unit.address(), "--key", kKey, "-t", "21"});
  EXPECT_EQ(on.exit_code, 0) << on.err;
  EXPECT_EQ(on.out, "Switching " + unit.address() + " on\n");
  auto off = Run({"off", "-q", "-a", unit.address(), "--key", kKey});
  EXPECT_EQ(off.exit_code, 0) << off.err;
  EXPECT_EQ(off.out, "Switching " + unit.address() + " off\n");

  std::vector<std::string> log = unit.Log();
  // The first request of the first run meets 403 and registers; the UUID
  // then holds for the later runs.
  EXPECT_EQ(countWith(log, "register_terminal?key=" + kKey), 1u);
  EXPECT_EQ(countWith(log, "refused: 403"), 1u);
  EXPECT_EQ(countWith(log, "set_control_info?pow=1"), 1u);
  EXPECT_EQ(countWith(log, "set_control_info?pow=0"), 1u);
  // A full handshake for the first connection of each run, resumed after.
  EXPECT_EQ(countWith(log, "TLS handshake full"), 3u);
  EXPECT_EQ(countWith(log, "TLS handshake resumed"), 5u + 2u + 2u);
}

// Scripts see the kind, and still neither the key nor the UUID.
TEST_F(SecureUnitTest, JsonOutputNamesTheKind) {
  Sim unit(kSecure);
  auto status = Run({"status", "-q", "-o", "json", "-a", unit.address(), "--key", kKey});
  EXPECT_EQ(status.exit_code, 0) << status.err;
  auto object = nlohmann::json::parse(status.out);
  EXPECT_EQ(object["kind"], "secure");
  EXPECT_EQ(object["name"], "Living room");
  ExpectNoSecret(status, Uuid());
}

TEST_F(SecureUnitTest, AKeptAliveConnectionServesTheWholeRunAfterOneHandshake) {
  std::vector<std::string> options = kSecure;
  options.push_back("--keep-alive");
  Sim unit(options);
  auto status = Run({"status", "-q", "-a", unit.address(), "--key", kKey});
  EXPECT_EQ(status.exit_code, 0) << status.err;
  std::vector<std::string> log = unit.Log();
  EXPECT_EQ(countWith(log, "TLS handshake"), 1u);
  EXPECT_EQ(countWith(log, " HTTP/1.1"), 6u);  // 403, registration, four reads
}

TEST_F(SecureUnitTest, TheKeyComesFromTheFileAsKeyOrUnderKeys) {
  Sim unit(kSecure);
  const std::string viaKey =
      dir_.Write("key.yaml", "address: " + unit.address() + "\nkey: '" + kKey +
                                 "'\nuuid: " + std::string(32, 'a') + "\n");
  auto first = Run({"status", "-q", "-c", viaKey});
  EXPECT_EQ(first.exit_code, 0) << first.err;
  EXPECT_NE(first.out.find("Name: Living room"), std::string::npos);
  // The file's UUID is used: none is made in the state folder.
  EXPECT_FALSE(std::filesystem::exists(state() / "brisko" / "terminal-uuid"));

  // keys: names the unit of --address: no --key needed, and its own key
  // wins over key:.
  const std::string viaKeys = dir_.Write(
      "keys.yaml", "key: '" + kOtherKey + "'\nkeys:\n  " + unit.address() + ": " + kKey + "\n");
  auto second = Run({"off", "-q", "-c", viaKeys, "-a", unit.address()});
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(second.out, "Switching " + unit.address() + " off\n");
  EXPECT_EQ(countWith(unit.Log(), "set_control_info?pow=0"), 1u);
}

TEST_F(SecureUnitTest, AWrongKeyIsOneErrorLineAndNothingIsWritten) {
  Sim unit(kSecure);
  for (std::string level : {"-q", "-v"}) {
    SCOPED_TRACE(level);
    auto on = Run({"on", level, "-a", unit.address(), "--key", kOtherKey});
    EXPECT_EQ(on.exit_code, 1);
    EXPECT_EQ(on.err, ErrorLine("Get \"https://" + unit.address() +
                                "/common/register_terminal?key=REDACTED\": 403 Forbidden: the "
                                "adapter refused the key"));
    EXPECT_EQ(on.out.find("Switching"), std::string::npos);
    EXPECT_EQ(on.out.find(kOtherKey), std::string::npos);
    EXPECT_EQ(on.err.find(kOtherKey), std::string::npos);
  }
  EXPECT_EQ(countWith(unit.Requests(), "set_control_info"), 0u);
}

TEST_F(SecureUnitTest, NoKeyOrUuidInAnyOutputAtAnyLevelNorInAFailedRegistration) {
  std::vector<std::string> options = kSecure;
  options.insert(options.end(), {"--fault", "/common/register_terminal=close"});
  Sim unit(options);
  for (std::string level : {"-q", "", "-v"}) {
    SCOPED_TRACE(level);
    std::vector<std::string> args = {"status", "-a", unit.address(), "--key", kKey};
    if (!level.empty()) args.push_back(level);
    auto status = Run(args);
    EXPECT_EQ(status.exit_code, 1);
    EXPECT_NE(status.err.find("register_terminal?key=REDACTED\": connection closed before the "
                              "reply"),
              std::string::npos)
        << status.err;
    ExpectNoSecret(status, Uuid());
    // The unit took the UUID before it closed: the next run comes anew.
    std::filesystem::remove_all(state());
  }
  // Read and switched, verbosely: still nothing.
  Sim good(kSecure);
  for (std::string action : {"status", "on"}) {
    auto run = Run({action, "-v", "-a", good.address(), "--key", kKey});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    ExpectNoSecret(run, Uuid());
  }
}

TEST_F(SecureUnitTest, ACertificateThatChangedIsRefusedUntilItsLineIsDeleted) {
  std::string address;
  {
    Sim first(kSecure);
    address = first.address();
    EXPECT_EQ(Run({"status", "-q", "-a", address, "--key", kKey}).exit_code, 0);
  }
  const std::filesystem::path known = state() / "brisko" / "known-units";
  ASSERT_TRUE(support::FileText(known).starts_with(address + " ")) << support::FileText(known);

  // Another adapter (another certificate) at the same address.
  Sim replaced(kSecure, {}, address);
  auto refused = Run({"status", "-q", "-a", address, "--key", kKey});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("the unit's certificate is not the one it showed before"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("delete the line of " + address + " from \"" + known.string()),
            std::string::npos)
      << refused.err;

  std::filesystem::remove(known);
  auto again = Run({"status", "-q", "-a", address, "--key", kKey});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  // Nothing went to the replaced unit before its certificate was checked.
  std::vector<std::string> requests = replaced.Requests();
  EXPECT_EQ(requests.size(), 6u);  // the second run only: 403, registration, four reads
}

// A client that checks no certificate, with the cipher list and signature
// algorithms given (empty: OpenSSL's defaults, security level included);
// gives the handshake's failure, or nothing.
std::string handshakeWith(const std::string& address, const std::string& ciphers,
                          const std::string& sigalgs = "") {
  namespace asio = boost::asio;
  asio::io_context io;
  asio::ssl::context context(asio::ssl::context::tls_client);
  context.set_verify_mode(asio::ssl::verify_none);
  if (!ciphers.empty()) SSL_CTX_set_cipher_list(context.native_handle(), ciphers.c_str());
  if (!sigalgs.empty()) SSL_CTX_set1_sigalgs_list(context.native_handle(), sigalgs.c_str());
  asio::ssl::stream<asio::ip::tcp::socket> stream(io, context);
  auto colon = address.rfind(':');
  asio::ip::tcp::endpoint unit(asio::ip::make_address(address.substr(0, colon)),
                               static_cast<std::uint16_t>(std::stoi(address.substr(colon + 1))));
  boost::system::error_code ec;
  stream.lowest_layer().connect(unit, ec);
  if (!ec) stream.handshake(asio::ssl::stream_base::client, ec);
  return ec ? ec.message() : std::string();
}

// The settings brisko uses for these adapters are what makes the handshake
// work: turning certificate checks off is not enough, and neither is the
// security level without offering the SHA-1 signature the adapters make.
TEST_F(SecureUnitTest, AClientAtTheDefaultSecurityLevelFailsTheHandshakeBriskoMakes) {
  Sim unit(kSecure);
  EXPECT_NE(handshakeWith(unit.address(), ""), "");
  EXPECT_NE(handshakeWith(unit.address(), "DEFAULT:@SECLEVEL=0", "RSA+SHA256:RSA+SHA384"), "");
  EXPECT_EQ(handshakeWith(unit.address(), "DEFAULT:@SECLEVEL=0", "RSA+SHA256:RSA+SHA1"), "");
  auto status = Run({"status", "-q", "-a", unit.address(), "--key", kKey});
  EXPECT_EQ(status.exit_code, 0) << status.err;
}

TEST_F(SecureUnitTest, AFailedHandshakeIsOneErrorLineWithOpenSslsReason) {
  struct Case {
    const char* name;
    std::string answer;
    std::string cause;
    int connections;
  };
  const Case cases[] = {
      // Closed before a byte of a reply: tried twice more, as any request.
      {"drops the handshake", "", "TLS handshake failed: the unit closed the connection", 3},
      {"answers in plain HTTP", "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n",
       "TLS handshake failed: wrong version number", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::RawPeer peer(c.answer);
    auto off = Run({"off", "-q", "-a", peer.Address(), "--key", kKey});
    EXPECT_EQ(off.exit_code, 1);
    EXPECT_EQ(off.out, "");
    EXPECT_EQ(off.err,
              ErrorLine("Get \"https://" + peer.Address() + "/common/basic_info\": " + c.cause));
    EXPECT_EQ(peer.Connections(), c.connections);
  }
}

// A classic unit and one that needs a key on the test network, found by one
// discovery.
class ClassicAndSecureTest : public SimNetworkTest {
 protected:
  void SetUp() override {
    if (!CanBuildNetworks()) GTEST_SKIP() << "needs root to build the test network's namespaces";
    std::vector<std::string> secure = kSecure;
    // Its address names no port: discovered units are reached on 443.
    secure.insert(secure.end(), {"--listen", "0.0.0.0:443", "--mac", "0A1B2C3D4E5F"});
    ASSERT_NO_FATAL_FAILURE(StartUnits("cs", "10.216.0", {FixedUnit(), secure}));
  }

  support::ProcessResult Status(std::vector<std::string> args) {
    args.insert(args.begin(), {"status", "-q"});
    return InClient(args, {"XDG_STATE_HOME=" + (dir().path() / "state").string()});
  }
};

TEST_F(ClassicAndSecureTest, OneStatusReadsBothWithTheKeyAndNamesTheUnitThatLacksIt) {
  auto keyless = Status({});
  EXPECT_EQ(keyless.exit_code, 1);
  EXPECT_EQ(keyless.err,
            ErrorLine(Unit(2) + ": needs the key from its adapter's sticker (--key, or keys: "
                                "in the configuration file)"));
  EXPECT_EQ(keyless.out, FixedUnitBlock(Unit(1)));

  auto withKey = Status({"--key", kKey});
  EXPECT_EQ(withKey.exit_code, 0) << withKey.err;
  EXPECT_EQ(Count(withKey.out, "Current "), 2u) << withKey.out;
  EXPECT_EQ(Count(withKey.out, FixedUnitBlock(Unit(1))), 1u) << withKey.out;

  // keys: by MAC, written as people write MACs; the wrong fallback key is
  // not needed.
  const std::string config = dir().Write(
      "keys.yaml", "key: '" + kOtherKey + "'\nkeys:\n  0a:1b:2c:3d:4e:5f: '" + kKey + "'\n");
  auto byMac = Status({"-c", config});
  EXPECT_EQ(byMac.exit_code, 0) << byMac.err;
  EXPECT_EQ(Count(byMac.out, "Current " + Unit(2) + ":\n"), 1u) << byMac.out;

  auto classic = sims_[0]->Requests();
  EXPECT_EQ(Count(support::Joined(classic), "register_terminal"), 0u);
}

}  // namespace
}  // namespace e2e
