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
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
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

#include "api/http/adapter_tls.hpp"
#include "pkg/tls/context_settings.hpp"
#include "tests/e2e/harness.hpp"
#include "tests/e2e/sim_network.hpp"
#include "tests/e2e/units.hpp"
#include "tests/support/joined.hpp"
#include "tests/support/process.hpp"
#include "tests/support/raw_peer.hpp"
#include "tests/support/tls_peer.hpp"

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

// A secure unit keeps its clock at the classic paths, over its HTTPS.
TEST_F(SecureUnitTest, ItsClockIsSetAsAClassicUnitsIs) {
  std::vector<std::string> options = kSecure;
  options.insert(options.end(), {"--clock", "unset"});
  Sim unit(options);
  auto status = Run({"status", "-q", "-a", unit.address(), "--key", kKey});
  EXPECT_EQ(status.exit_code, 0) << status.err;
  EXPECT_TRUE(status.out.starts_with(WarnLine(
      unit.address() +
      ": the unit's clock is not set, so it keeps no energy figures; brisko clock sets it")))
      << status.out;
  auto clock = Run({"clock", "-q", "-a", unit.address(), "--key", kKey});
  EXPECT_EQ(clock.exit_code, 0) << clock.err;
  EXPECT_EQ(clock.out, "Setting the clock of " + unit.address() + "\n");
  EXPECT_EQ(countWith(unit.Log(), "GET /common/notify_date_time?date="), 1u);
}

// A later 403 in the same run is the adapter's answer (here with a unit
// reply, which is read), not a reason to register again.
TEST_F(SecureUnitTest, ARunRegistersOnceEvenWhenALaterReadIsForbidden) {
  std::vector<std::string> options = kSecure;
  options.insert(options.end(), {"--fault", "/aircon/get_sensor_info=status=403"});
  Sim unit(options);
  auto status = Run({"status", "-q", "-a", unit.address(), "--key", kKey});
  EXPECT_EQ(status.exit_code, 0) << status.err;
  EXPECT_EQ(countWith(unit.Log(), "register_terminal"), 1u);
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

// Registered once, the UUID holds for the run: a 403 after that is the
// adapter's answer to the request, and no second registration.
TEST_F(SecureUnitTest, ALaterForbiddenReplyRegistersNoMore) {
  std::vector<std::string> options = kSecure;
  options.insert(options.end(), {"--fault", "/aircon/get_sensor_info=status=403"});
  Sim unit(options);
  auto status = Run({"status", "-q", "-a", unit.address(), "--key", kKey});
  EXPECT_EQ(status.exit_code, 0) << status.err;
  std::vector<std::string> requests = unit.Requests();
  EXPECT_EQ(countWith(requests, "register_terminal?key="), 1u);
  EXPECT_EQ(countWith(requests, "get_sensor_info"), 1u);
}

TEST_F(SecureUnitTest, ARegistrationTheAdapterDoesNotConfirmIsOneErrorLine) {
  std::vector<std::string> options = kSecure;
  options.insert(options.end(), {"--fault", "/common/register_terminal=ret=PARAM NG"});
  Sim unit(options);
  auto on = Run({"on", "-q", "-a", unit.address(), "--key", kKey});
  EXPECT_EQ(on.exit_code, 1);
  EXPECT_EQ(on.out, "");
  EXPECT_EQ(on.err, ErrorLine("Get \"https://" + unit.address() +
                              "/common/register_terminal?key=REDACTED\": 200 OK: the adapter did "
                              "not confirm the registration"));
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
  ASSERT_NE(support::FileText(known).find("\n" + address + " - "), std::string::npos)
      << support::FileText(known);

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
  std::vector<std::string> log = replaced.Log();
  // Nothing went to the replaced unit before its certificate was checked:
  // the second run only, 403, registration, four reads.
  EXPECT_EQ(countWith(log, " HTTP/1.1"), 6u);
  // Nor was the refusal tried again as a refused connection would be: one
  // handshake for it, refused within the handshake, then one for each
  // request of the second run.
  EXPECT_EQ(countWith(log, "TLS handshake failed"), 1u);
  EXPECT_EQ(countWith(log, "TLS handshake"), 1u + 6u);
}

// A client that checks no certificate, with brisko's settings for the
// adapters changed by `change`, or with none of its own (OpenSSL's and the
// system's); gives the handshake's failure, or nothing.
std::string handshakeWith(const std::string& address,
                          std::function<void(tls::ContextSettings&)> change) {
  namespace asio = boost::asio;
  asio::io_context io;
  asio::ssl::context context(asio::ssl::context::tls_client);
  context.set_verify_mode(asio::ssl::verify_none);
  if (change) {
    tls::ContextSettings settings = daikin::http::AdapterSettings();
    change(settings);
    if (auto err = tls::Apply(context.native_handle(), settings)) return err.Message();
  }
  asio::ssl::stream<asio::ip::tcp::socket> stream(io, context);
  auto colon = address.rfind(':');
  asio::ip::tcp::endpoint unit(asio::ip::make_address(address.substr(0, colon)),
                               static_cast<std::uint16_t>(std::stoi(address.substr(colon + 1))));
  boost::system::error_code ec;
  stream.lowest_layer().connect(unit, ec);
  if (!ec) stream.handshake(asio::ssl::stream_base::client, ec);
  return ec ? ec.message() : std::string();
}

// Each of brisko's settings for these adapters makes the handshake work:
// turning certificate checks off is not enough, nor the security level
// without the SHA-1 signature the adapters make, nor that signature at the
// security level that OpenSSL and strict policies keep.
TEST_F(SecureUnitTest, EachSettingOfTheAdaptersIsWhatMakesTheHandshake) {
  Sim unit(kSecure);
  EXPECT_NE(handshakeWith(unit.address(), nullptr), "");
  EXPECT_NE(handshakeWith(unit.address(),
                          [](tls::ContextSettings& s) {
                            s.signatureAlgorithms = "RSA+SHA256:RSA+SHA384:RSA-PSS+SHA256";
                          }),
            "");
  EXPECT_NE(handshakeWith(unit.address(),
                          [](tls::ContextSettings& s) {
                            s.cipherList = "DEFAULT";
                            s.securityLevel = 1;
                          }),
            "");
  EXPECT_NE(handshakeWith(unit.address(), [](tls::ContextSettings& s) { s.groups = "X25519"; }),
            "");
  EXPECT_EQ(handshakeWith(unit.address(), [](tls::ContextSettings&) {}), "");
  auto status = Run({"status", "-q", "-a", unit.address(), "--key", kKey});
  EXPECT_EQ(status.exit_code, 0) << status.err;
}

// These tests run twice, the second time under a strict system policy
// (tests/e2e/strict-openssl.cnf): it must hold for a context that sets
// nothing of its own, or that run would show nothing.
TEST_F(SecureUnitTest, AStrictPolicyGivenHoldsForContextsWithoutSettingsOfTheirOwn) {
  const char* conf = std::getenv("OPENSSL_CONF");
  if (conf == nullptr || !std::string_view(conf).ends_with("/strict-openssl.cnf")) {
    GTEST_SKIP() << "runs under tests/e2e/strict-openssl.cnf";
  }
  // Asio's context sets a protocol range of its own: OpenSSL's bare one.
  std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> plain(SSL_CTX_new(TLS_client_method()),
                                                     SSL_CTX_free);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(SSL_CTX_get_min_proto_version(plain.get()), TLS1_3_VERSION);
  EXPECT_EQ(SSL_CTX_get_security_level(plain.get()), 2);
}

// --verbose says what each full handshake offered and what the unit chose:
// the SHA-1 signature among the offered ones, whatever the system's policy.
TEST_F(SecureUnitTest, VerboseTellsWhatTheHandshakeOfferedAndWhatTheUnitChose) {
  Sim unit(kSecure);
  auto status = Run({"status", "-v", "-a", unit.address(), "--key", kKey});
  EXPECT_EQ(status.exit_code, 0) << status.err;
  const std::string offered =
      unit.address() +
      ": TLS handshake offered TLS 1.3, TLS 1.2 with signatures ecdsa_secp256r1_sha256, "
      "ecdsa_secp384r1_sha384, ecdsa_secp521r1_sha512, ed25519, ed448, rsa_pss_rsae_sha256, "
      "rsa_pss_rsae_sha384, rsa_pss_rsae_sha512, rsa_pss_pss_sha256, rsa_pss_pss_sha384, "
      "rsa_pss_pss_sha512, rsa_pkcs1_sha256, rsa_pkcs1_sha384, rsa_pkcs1_sha512, rsa_pkcs1_sha1, "
      "ecdsa_sha1";
  // One full handshake; the resumed ones tell nothing new.
  EXPECT_EQ(Count(status.out,
                  DebugLine(offered + "; the unit chose TLS 1.2, ECDHE-RSA-AES128-GCM-SHA256, "
                                      "signature rsa_pkcs1_sha1, group secp256r1")),
            1u)
      << status.out;
  EXPECT_EQ(Count(status.out, "TLS handshake"), 1u) << status.out;

  support::RawPeer plain("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
  auto failed = Run({"off", "-v", "-a", plain.Address(), "--key", kKey});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(failed.err,
            ErrorLine("Get \"https://" + plain.Address() +
                      "/common/basic_info\": TLS handshake failed: wrong version number"));
  const std::string before = plain.Address() + offered.substr(unit.address().size()) +
                             "; the handshake ended before the unit chose";
  EXPECT_EQ(Count(failed.out, DebugLine(before)), 1u) << failed.out;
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

// A unit that closes its TLS connection (without close_notify) before a
// byte of its reply says so as a plain unit does, after the same tries.
TEST_F(SecureUnitTest, AUnitThatClosesBeforeTheReplyIsSaidSoAsForPlainHttp) {
  support::TlsPeer peer(support::TlsPeer::Act::kCloseBeforeReply);
  auto status = Run({"status", "-q", "-a", peer.Address(), "--key", kKey});
  EXPECT_EQ(status.exit_code, 1);
  EXPECT_EQ(status.err, ErrorLine("Get \"https://" + peer.Address() +
                                  "/common/basic_info\": connection closed before the reply"));
  EXPECT_EQ(peer.Requests().size(), 3u);
}

// Every handshake of a connection shows its certificate to the pin, the
// renegotiation one too: one that shows another ends the request, and
// nothing follows it (no registration with the key).
TEST_F(SecureUnitTest, ARenegotiationThatShowsAnotherCertificateIsRefused) {
  support::TlsPeer peer(support::TlsPeer::Act::kRenegotiate);
  auto status = Run({"status", "-q", "-a", peer.Address(), "--key", kKey});
  EXPECT_EQ(status.exit_code, 1);
  const std::string known = (state() / "brisko" / "known-units").string();
  EXPECT_EQ(
      status.err,
      ErrorLine("Get \"https://" + peer.Address() +
                "/common/basic_info\": the unit's certificate is not the one it showed "
                "before (SHA-256 " +
                peer.SecondFingerprint() + "); if its adapter was replaced, delete the line of " +
                peer.Address() + " from \"" + known + "\""));
  std::vector<std::string> requests = peer.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].starts_with("GET /common/basic_info HTTP/1.1")) << requests[0];
  EXPECT_EQ(peer.Handshakes(), 1);
  EXPECT_NE(support::FileText(known).find(peer.Fingerprint()), std::string::npos);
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

// The first runs of someone with one adapter: the key, then --trust-new
// once; after that the unit is known by its pin, without either.
TEST_F(ClassicAndSecureTest, OneStatusReadsBothOnceTheSecureUnitIsTrusted) {
  auto keyless = Status({});
  EXPECT_EQ(keyless.exit_code, 1);
  EXPECT_EQ(keyless.err,
            ErrorLine(Unit(2) + ": needs the key from its adapter's sticker (--key, or keys: "
                                "in the configuration file)"));
  EXPECT_EQ(keyless.out, FixedUnitBlock(Unit(1)));

  auto untrusted = Status({"--key", kKey});
  EXPECT_EQ(untrusted.exit_code, 1);
  EXPECT_EQ(untrusted.err,
            ErrorLine(Unit(2) + ": a secure unit met for the first time; run once with "
                                "--trust-new to trust it (or name it with --address)"));
  EXPECT_EQ(untrusted.out, FixedUnitBlock(Unit(1)));

  auto trusting = Status({"--key", kKey, "--trust-new"});
  EXPECT_EQ(trusting.exit_code, 0) << trusting.err;
  EXPECT_EQ(Count(trusting.out, "Current "), 2u) << trusting.out;
  EXPECT_EQ(Count(trusting.out, FixedUnitBlock(Unit(1))), 1u) << trusting.out;

  // keys: by MAC, written as people write MACs; the wrong fallback key is
  // not needed, nor --trust-new any more.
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
