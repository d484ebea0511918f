#pragma once

// Debian's mosquitto on loopback, on a port of its own, and its clients
// mosquitto_sub and mosquitto_pub as the real peers of brisko's bridge.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

namespace serve_test {

using std::chrono::milliseconds;

struct BrokerOptions {
  // user -> password; anonymous clients are refused when there is one.
  std::map<std::string, std::string> users{};
  // A TLS listener with this certificate and key (PEM files).
  std::string certificate{};
  std::string privateKey{};
  // For the broker alone (the test CA's weaker certificates).
  std::string opensslConf{};
};

class Broker {
 public:
  explicit Broker(BrokerOptions options = {});
  ~Broker();

  // The plain listener, which the test's own clients use.
  std::uint16_t port() const { return port_; }
  // mqtt://127.0.0.1:PORT, or with TLS mqtts://localhost:PORT of the
  // listener beside it.
  std::string Url() const;

  // Ends it by SIGKILL, as a crash would: no goodbye to its clients.
  void Kill();
  // Starts it again on the same port.
  void Restart();

 private:
  void start();

  BrokerOptions options_;
  support::TempDir dir_;
  std::unique_ptr<support::Background> process_;
  std::uint16_t port_ = 0;
  std::uint16_t tlsPort_ = 0;
};

// mosquitto_sub on topics, every message it gets kept in order.
class Subscriber {
 public:
  Subscriber(const Broker& broker, const std::vector<std::string>& topics,
             std::vector<std::string> extra = {});

  // Waits until a message on topic (after those already taken by earlier
  // awaits of it) holds text; gives its payload.
  std::optional<std::string> Await(const std::string& topic, const std::string& text = "",
                                   milliseconds limit = milliseconds(10000));
  // The last payload on topic so far, reading what has come.
  std::optional<std::string> Last(const std::string& topic);
  // Every message so far, as (topic, payload).
  const std::vector<std::pair<std::string, std::string>>& Messages();

 private:
  // One line of it, if one comes within limit.
  bool readFor(milliseconds limit);

  std::unique_ptr<support::Background> process_;
  std::vector<std::pair<std::string, std::string>> messages_;
  std::map<std::string, std::size_t> taken_;
};

// mosquitto_pub of one message; gives whether it was sent.
bool Publish(const Broker& broker, const std::string& topic, const std::string& payload,
             std::vector<std::string> extra = {});

}  // namespace serve_test
