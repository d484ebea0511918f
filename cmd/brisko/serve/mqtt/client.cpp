#include "cmd/brisko/serve/mqtt/client.hpp"

#include <MQTTAsync.h>
#include <pthread.h>
#include <signal.h>

#include <boost/asio/post.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "cmd/brisko/serve/mqtt/command.hpp"
#include "pkg/logger/logger.hpp"

namespace serve::mqtt {

namespace asio = boost::asio;

// What Paho's callbacks are given as their context: it lives as long as
// the handle, and they leave what they were handed to the loop through it.
struct Client::Core : std::enable_shared_from_this<Core> {
  MQTTAsync handle = nullptr;
  asio::any_io_executor executor;
  // The client, while it is there; read and cleared on the loop only.
  Client* owner = nullptr;
  std::atomic<std::size_t> waiting{0};
  std::atomic<std::size_t> dropped{0};
  // What OpenSSL said of the last failed handshake, from Paho's thread.
  std::mutex tlsMutex;
  std::string tlsError;
};

namespace {

using Core = Client::Core;

// Paho makes its threads at the first connect: with the service's signals
// blocked there, every signal comes to the service's own thread (the
// watcher's handler, asio's SIGHUP).
template <class Call>
int withSignalsBlocked(Call call) {
  sigset_t blocked, before;
  sigemptyset(&blocked);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGALRM, SIGPIPE}) sigaddset(&blocked, signal);
  pthread_sigmask(SIG_BLOCK, &blocked, &before);
  int rc = call();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return rc;
}

std::string pahoReason(int rc) {
  const char* text = MQTTAsync_strerror(rc);
  return text != nullptr ? std::string(text) : fmt::format("error {}", rc);
}

// What OpenSSL leaves in its error queue when a handshake fails: the last
// line, which names the check that failed.
int keepTlsError(const char* text, size_t length, void* context) {
  auto* core = static_cast<Core*>(context);
  std::string_view line(text, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  std::lock_guard lock(core->tlsMutex);
  core->tlsError = std::string(line.substr(0, 300));
  return 0;
}

}  // namespace

// The callbacks Paho calls on its threads: each copies what it was handed
// and posts it to the loop, where the client (if it is still there) takes it.
struct Callbacks {
  template <class Work>
  static void toLoop(Core* context, Work work) {
    // The core is there while Paho calls: the client destroys the handle
    // before it lets go of the core.
    std::shared_ptr<Core> core = context->shared_from_this();
    asio::post(core->executor, [core, work = std::move(work)]() mutable {
      if (core->owner != nullptr) work(*core->owner);
    });
  }

  static void connectSucceeded(void* context, MQTTAsync_successData5*) {
    toLoop(static_cast<Core*>(context), [](Client& client) { client.connectedNow(); });
  }

  static void connectFailed(void* context, MQTTAsync_failureData5* response) {
    auto* core = static_cast<Core*>(context);
    std::string why = pahoReason(response != nullptr ? response->code : MQTTASYNC_FAILURE);
    if (response != nullptr && response->message != nullptr) why = response->message;
    if (response != nullptr && response->reasonCode != MQTTREASONCODE_SUCCESS) {
      if (const char* reason = MQTTReasonCode_toString(response->reasonCode)) why = reason;
    }
    {
      std::lock_guard lock(core->tlsMutex);
      if (!core->tlsError.empty()) why += ": " + core->tlsError;
      core->tlsError.clear();
    }
    toLoop(core, [why = std::move(why)](Client& client) { client.failed(why); });
  }

  static void connectionLost(void* context, char* cause) {
    std::string why = cause != nullptr ? std::string(cause) : "the broker closed it";
    MQTTAsync_free(cause);
    toLoop(static_cast<Core*>(context),
           [why = std::move(why)](Client& client) { client.lost(why); });
  }

  static int messageArrived(void* context, char* topic, int topicLength,
                            MQTTAsync_message* message) {
    auto* core = static_cast<Core*>(context);
    if (core->waiting.load() >= kMaxWaitingMessages) {
      core->dropped.fetch_add(1);
    } else {
      Message copy;
      copy.topic = topicLength > 0 ? std::string(topic, static_cast<std::size_t>(topicLength))
                                   : std::string(topic);
      auto size = static_cast<std::size_t>(std::max(message->payloadlen, 0));
      if (size > kMaxPayloadBytes) {
        copy.tooLarge = size;
      } else if (size > 0) {
        copy.payload.assign(static_cast<const char*>(message->payload), size);
      }
      core->waiting.fetch_add(1);
      asio::post(core->executor, [core = core->shared_from_this(), copy = std::move(copy)] {
        core->waiting.fetch_sub(1);
        if (core->owner != nullptr) core->owner->arrived(copy);
      });
    }
    MQTTAsync_freeMessage(&message);
    MQTTAsync_free(topic);
    return 1;
  }
};

Client::Client(const asio::any_io_executor& executor, Connection connection, Handlers handlers)
    : executor_(executor),
      connection_(std::move(connection)),
      handlers_(std::move(handlers)),
      core_(std::make_shared<Core>()),
      retry_(executor) {
  core_->executor = executor;
  core_->owner = this;
}

Client::~Client() {
  core_->owner = nullptr;
  if (core_->handle != nullptr) {
    MQTTAsync_setCallbacks(core_->handle, nullptr, nullptr, nullptr, nullptr);
    MQTTAsync_destroy(&core_->handle);
  }
}

brisko::Error Client::Start() {
  // Paho names TLS "ssl://"; IPv6 literals keep their brackets.
  std::string uri = std::string(connection_.broker.tls ? "ssl://" : "tcp://") +
                    connection_.broker.host + ":" + std::to_string(connection_.broker.port);
  MQTTAsync_createOptions create = MQTTAsync_createOptions_initializer5;
  int rc = withSignalsBlocked([&] {
    return MQTTAsync_createWithOptions(&core_->handle, uri.c_str(), connection_.clientId.c_str(),
                                       MQTTCLIENT_PERSISTENCE_NONE, nullptr, &create);
  });
  if (rc != MQTTASYNC_SUCCESS) {
    return brisko::Error::New("MQTT: cannot make a client for " + MqttUrlText(connection_.broker) +
                              ": " + pahoReason(rc));
  }
  MQTTAsync_setCallbacks(core_->handle, core_.get(), &Callbacks::connectionLost,
                         &Callbacks::messageArrived, nullptr);
  connect();
  return {};
}

void Client::connect() {
  connecting_ = true;
  MQTTAsync_willOptions will = MQTTAsync_willOptions_initializer;
  will.topicName = connection_.willTopic.c_str();
  will.message = connection_.willPayload.c_str();
  will.retained = 1;
  will.qos = 1;
  MQTTAsync_SSLOptions tls = MQTTAsync_SSLOptions_initializer;
  // The system's CA store, the broker's name checked against its
  // certificate, OpenSSL's own defaults: none of the adapters' exceptions.
  tls.enableServerCertAuth = 1;
  tls.verify = 1;
  tls.enabledCipherSuites = "DEFAULT";
  tls.ssl_error_cb = &keepTlsError;
  tls.ssl_error_context = core_.get();
  MQTTProperties properties = MQTTProperties_initializer;
  MQTTProperty largest{};
  largest.identifier = MQTTPROPERTY_CODE_MAXIMUM_PACKET_SIZE;
  largest.value.integer4 = static_cast<unsigned int>(kMaxPacketBytes);
  MQTTProperties_add(&properties, &largest);

  MQTTAsync_connectOptions options = MQTTAsync_connectOptions_initializer5;
  options.keepAliveInterval = 30;
  options.cleanstart = 1;
  options.connectTimeout = 10;
  options.will = &will;
  options.connectProperties = &properties;
  if (!connection_.username.empty()) options.username = connection_.username.c_str();
  if (!connection_.password.empty()) options.password = connection_.password.c_str();
  if (connection_.broker.tls) options.ssl = &tls;
  options.onSuccess5 = &Callbacks::connectSucceeded;
  options.onFailure5 = &Callbacks::connectFailed;
  options.context = core_.get();
  int rc = withSignalsBlocked([&] { return MQTTAsync_connect(core_->handle, &options); });
  MQTTProperties_free(&properties);
  if (rc != MQTTASYNC_SUCCESS) failed(pahoReason(rc));
}

void Client::connectedNow() {
  connecting_ = false;
  connected_ = true;
  nextRetry_ = kFirstRetry;
  lastFailure_.clear();
  logger::Infof("MQTT: connected to {}", MqttUrlText(connection_.broker));
  std::vector<char*> topics;
  std::vector<int> qos;
  for (std::string& topic : connection_.subscriptions) {
    topics.push_back(topic.data());
    qos.push_back(1);
  }
  MQTTAsync_responseOptions response = MQTTAsync_responseOptions_initializer;
  int rc = MQTTAsync_subscribeMany(core_->handle, static_cast<int>(topics.size()), topics.data(),
                                   qos.data(), &response);
  if (rc != MQTTASYNC_SUCCESS) {
    logger::Warnf("MQTT: cannot subscribe to the command topics: {}", pahoReason(rc));
  }
  if (handlers_.connected) handlers_.connected();
}

void Client::failed(const std::string& why) {
  connecting_ = false;
  connected_ = false;
  // One line while the broker stays away for the same reason.
  if (why != lastFailure_) {
    logger::Warnf("MQTT: cannot connect to {}: {}; trying again in {} s",
                  MqttUrlText(connection_.broker), why, nextRetry_.count());
    lastFailure_ = why;
  }
  retryLater();
}

void Client::lost(const std::string& why) {
  connected_ = false;
  logger::Warnf("MQTT: lost the connection to {}: {}; connecting again",
                MqttUrlText(connection_.broker), why);
  retryLater();
}

void Client::arrived(const Message& message) {
  if (std::size_t dropped = core_->dropped.exchange(0)) {
    logger::Warnf("MQTT: {} messages dropped: more than {} were waiting", dropped,
                  kMaxWaitingMessages);
  }
  if (handlers_.message) handlers_.message(message);
}

void Client::retryLater() {
  retry_.expires_after(nextRetry_);
  nextRetry_ = std::min(nextRetry_ * 2, std::chrono::seconds(kLastRetry));
  retry_.async_wait([this](const boost::system::error_code& ec) {
    if (!ec && !connected_ && !connecting_) connect();
  });
}

bool Client::Publish(std::string_view topic, std::string_view payload, bool retain) {
  if (!connected_) return false;
  MQTTAsync_message message = MQTTAsync_message_initializer;
  message.payload = const_cast<char*>(payload.data());
  message.payloadlen = static_cast<int>(payload.size());
  message.qos = 1;
  message.retained = retain ? 1 : 0;
  std::string name(topic);
  MQTTAsync_responseOptions response = MQTTAsync_responseOptions_initializer;
  return MQTTAsync_sendMessage(core_->handle, name.c_str(), &message, &response) ==
         MQTTASYNC_SUCCESS;
}

}  // namespace serve::mqtt
