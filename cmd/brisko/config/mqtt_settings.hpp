#pragma once

// What serve's MQTT bridge is asked to do: the broker (--mqtt or the file's
// serve: mqtt: url), how it logs in, and where it publishes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pkg/error/error.hpp"

inline constexpr std::uint16_t kMqttPort = 1883;
inline constexpr std::uint16_t kMqttTlsPort = 8883;
inline constexpr std::string_view kDefaultBaseTopic = "brisko";
inline constexpr std::string_view kDefaultDiscoveryPrefix = "homeassistant";

// mqtt://HOST[:PORT] or mqtts://HOST[:PORT].
struct MqttBroker {
  bool tls = false;
  // A host name, an IPv4 address or a bracketed IPv6 address.
  std::string host;
  std::uint16_t port = kMqttPort;
};

struct MqttSettings {
  // None: no MQTT.
  std::optional<MqttBroker> broker;
  std::string username;
  // From the file alone, or read from passwordFile; never shown.
  std::string password;
  // As written in the file; a relative path is the file's folder's.
  std::string passwordFile;
  // Empty: "brisko-" and the host's name.
  std::string clientId;
  std::string baseTopic{kDefaultBaseTopic};
  std::string discoveryPrefix{kDefaultDiscoveryPrefix};
};

// Reads the broker's URL. No user or password in it: a password given on
// the command line shows in the process list. The reason starts with "not"
// or "want".
brisko::Error ParseMqttUrl(std::string_view text, MqttBroker& out);

// The URL as it is written: "mqtts://broker.lan:8883".
std::string MqttUrlText(const MqttBroker& broker);

// Whether a topic prefix (base_topic, discovery_prefix) is one a client can
// subscribe under: levels of UTF-8 text without wildcards, NUL or empty
// levels, at most 128 bytes. The reason starts with "not".
brisko::Error CheckTopicPrefix(std::string_view prefix);

// Whether a client id is one brokers take: 1 to 64 bytes of letters,
// digits, '-' and '_'. The reason starts with "not".
brisko::Error CheckClientId(std::string_view id);

// The password of a password file: its text up to one line feed at the
// end, at most 4 KiB, UTF-8 without a NUL or another line feed.
brisko::Error ReadPasswordFile(const std::string& path, std::string& out);
