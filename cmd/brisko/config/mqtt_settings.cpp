#include "cmd/brisko/config/mqtt_settings.hpp"

#include <charconv>

#include "cmd/brisko/config/unit_address.hpp"
#include "pkg/io/disk.hpp"
#include "pkg/text/quote.hpp"
#include "pkg/text/utf8.hpp"

namespace {

using brisko::Error;

constexpr std::size_t kMaxTopicPrefix = 128;
constexpr std::size_t kMaxClientId = 64;
constexpr std::size_t kMaxPasswordBytes = 4096;

bool isIdCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// ":PORT" at the end of a host that holds no other colon outside brackets.
std::size_t portColon(std::string_view hostPort) {
  std::size_t colon = hostPort.rfind(':');
  if (colon == std::string_view::npos) return colon;
  std::size_t bracket = hostPort.rfind(']');
  if (bracket != std::string_view::npos && colon < bracket) return std::string_view::npos;
  return colon;
}

}  // namespace

Error ParseMqttUrl(std::string_view text, MqttBroker& out) {
  const Error notOne = Error::New("not mqtt://HOST[:PORT] or mqtts://HOST[:PORT]");
  MqttBroker broker;
  std::string_view rest;
  if (text.starts_with("mqtt://")) {
    rest = text.substr(7);
  } else if (text.starts_with("mqtts://")) {
    broker.tls = true;
    broker.port = kMqttTlsPort;
    rest = text.substr(8);
  } else {
    return notOne;
  }
  if (rest.ends_with('/')) rest.remove_suffix(1);
  if (rest.find('@') != std::string_view::npos) {
    return Error::New(
        "not a URL with a user or password in it: give them as username and password (or "
        "password_file) under serve: mqtt: in the configuration file");
  }
  if (rest.empty() || rest.find_first_of("/?#") != std::string_view::npos) return notOne;
  if (CheckUnitAddress(rest)) return notOne;
  std::size_t colon = portColon(rest);
  std::string_view host = rest.substr(0, colon);
  if (colon != std::string_view::npos) {
    std::string_view port = rest.substr(colon + 1);
    unsigned number = 0;
    auto [end, err] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (port.empty() || err != std::errc() || end != port.data() + port.size() || number == 0 ||
        number > 65535) {
      return Error::New("want a port of 1 to 65535 after the host");
    }
    broker.port = static_cast<std::uint16_t>(number);
  }
  broker.host = std::string(host);
  out = std::move(broker);
  return {};
}

std::string MqttUrlText(const MqttBroker& broker) {
  return std::string(broker.tls ? "mqtts://" : "mqtt://") + broker.host + ":" +
         std::to_string(broker.port);
}

Error CheckTopicPrefix(std::string_view prefix) {
  if (prefix.empty()) return Error::New("not a topic: it is empty");
  if (prefix.size() > kMaxTopicPrefix) return Error::New("not a topic of at most 128 bytes");
  if (!text::IsValidUtf8(prefix) || prefix.find('\0') != std::string_view::npos) {
    return Error::New("not a topic: it is no UTF-8 text");
  }
  if (prefix.find_first_of("+#") != std::string_view::npos) {
    return Error::New("not a topic: + and # are wildcards");
  }
  if (prefix.front() == '/' || prefix.back() == '/' ||
      prefix.find("//") != std::string_view::npos) {
    return Error::New("not a topic: it has an empty level");
  }
  if (prefix.front() == '$') return Error::New("not a topic: $ starts the broker's own topics");
  return {};
}

Error CheckClientId(std::string_view id) {
  if (id.empty() || id.size() > kMaxClientId) {
    return Error::New("not a client id of 1 to 64 letters, digits, - and _");
  }
  for (char c : id) {
    if (!isIdCharacter(c)) return Error::New("not a client id of 1 to 64 letters, digits, - and _");
  }
  return {};
}

Error ReadPasswordFile(const std::string& path, std::string& out) {
  io::FileRead file = io::SystemDisk().Read(path, kMaxPasswordBytes, io::Access::kNamed);
  if (file.err) return file.err;
  std::string_view password = file.content;
  if (password.ends_with('\n')) password.remove_suffix(1);
  if (password.ends_with('\r')) password.remove_suffix(1);
  if (password.empty()) return Error::New("the password file " + text::Quote(path) + " is empty");
  if (!text::IsValidUtf8(password) ||
      password.find_first_of(std::string_view("\0\n", 2)) != std::string_view::npos) {
    return Error::New("the password file " + text::Quote(path) +
                      " holds more than one line of UTF-8 text");
  }
  out = std::string(password);
  return {};
}
