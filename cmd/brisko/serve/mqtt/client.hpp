#pragma once

// The service's one connection to an MQTT broker, over Debian's Paho C
// client (its asynchronous library, with TLS): what Paho's threads report
// is handed to the event loop, and every handler runs there; nothing of
// the service runs on Paho's threads. It connects again after a loss, 1 s
// after the first failure, doubling to 60 s.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/brisko/config/mqtt_settings.hpp"

namespace serve::mqtt {

// Paho holds no message larger than this: the broker is told (MQTT 5's
// maximum packet size) and drops a larger one for this client.
inline constexpr std::size_t kMaxPacketBytes = 256 * 1024;
// Messages handed to the loop and not yet handled; beyond them, Paho's
// threads drop what comes (a flood cannot fill the memory).
inline constexpr std::size_t kMaxWaitingMessages = 256;

inline constexpr std::chrono::seconds kFirstRetry{1};
inline constexpr std::chrono::seconds kLastRetry{60};

struct Message {
  std::string topic;
  // Empty when it was larger than kMaxPayloadBytes (command.hpp), whose
  // size is then here.
  std::string payload;
  std::size_t tooLarge = 0;
};

struct Connection {
  MqttBroker broker;
  std::string clientId;
  std::string username;
  std::string password;
  // Published retained by the broker when the connection ends without a
  // goodbye: (topic, payload).
  std::string willTopic;
  std::string willPayload;
  // Subscribed after each connect.
  std::vector<std::string> subscriptions;
};

struct Handlers {
  // After each connect, once the subscriptions are asked for.
  std::function<void()> connected;
  std::function<void(const Message&)> message;
};

class Client {
 public:
  Client(const boost::asio::any_io_executor& executor, Connection connection, Handlers handlers);
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  // Only once the loop no longer runs its handlers.
  ~Client();

  // Connects, and goes on connecting; an error only when Paho refuses the
  // settings outright.
  brisko::Error Start();

  // Sends at QoS 1; false (nothing sent) while not connected: the connected
  // handler publishes anew.
  bool Publish(std::string_view topic, std::string_view payload, bool retain);

  bool Connected() const { return connected_; }

  // Everything that lives on while Paho's threads may still report.
  struct Core;

 private:
  friend struct Callbacks;

  void connect();
  // What Paho reported, on the loop.
  void connectedNow();
  void failed(const std::string& why);
  void lost(const std::string& why);
  void arrived(const Message& message);
  void retryLater();

  boost::asio::any_io_executor executor_;
  Connection connection_;
  Handlers handlers_;
  std::shared_ptr<Core> core_;
  boost::asio::steady_timer retry_;
  std::chrono::seconds nextRetry_ = kFirstRetry;
  bool connected_ = false;
  bool connecting_ = false;
  // The last failure logged: a broker that stays away is one line.
  std::string lastFailure_;
};

}  // namespace serve::mqtt
