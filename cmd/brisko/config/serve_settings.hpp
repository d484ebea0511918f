#pragma once

// What `serve` is asked to do, from its options or the file's serve:
// mapping: where it answers HTTP, how often it reads each unit, how often
// it runs discovery, and the MQTT broker it publishes to.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cmd/brisko/config/mqtt_settings.hpp"
#include "pkg/error/error.hpp"

// No exporter in Prometheus's list of default ports holds it, and it lies
// below Linux's ephemeral ports, which outgoing connections take.
inline constexpr std::uint16_t kDefaultServePort = 19930;
inline constexpr std::string_view kDefaultListen = ":19930";

// Where serve answers HTTP: an IP address (empty: every interface) and a
// port (0: any free one).
struct ListenAddress {
  std::string host;
  std::uint16_t port = kDefaultServePort;
};

struct ServeSettings {
  // Empty: no HTTP at all (--listen off).
  std::optional<ListenAddress> listen = ListenAddress{};
  std::chrono::milliseconds interval = std::chrono::minutes(1);
  std::chrono::milliseconds rediscover = std::chrono::minutes(5);
  MqttSettings mqtt;
};

// Which of them the command line gave: those win over the file's.
struct ServeGiven {
  bool listen = false;
  bool interval = false;
  bool rediscover = false;
  bool mqtt = false;  // the broker's URL
};

// Reads HOST:PORT, :PORT or off: HOST an IPv4 address of four decimal parts
// or a bracketed IPv6 address, PORT 0 to 65535. The reason starts with
// "not" or "want".
brisko::Error ParseListen(std::string_view text, std::optional<ListenAddress>& out);

// Reads how often serve does something (--interval, --rediscover): a
// duration of at least 10s, or for the tests what BRISKO_TEST_SERVE_FLOOR
// says (a duration of at least 1ms).
brisko::Error ParseServeEvery(std::string_view text, std::chrono::milliseconds& out);

// The listen address as it is written: "127.0.0.1:9000", ":19930",
// "[::1]:80".
std::string ListenText(const ListenAddress& address);
