#include "api/http/keyed_transport.hpp"

#include <string_view>

namespace daikin::http {
namespace {

namespace asio = boost::asio;

constexpr unsigned kForbidden = 403;

// The registration's reply is one field, ret=OK, as every classic reply
// starts; anything else is a refusal in the adapter's words.
bool confirmed(std::string_view body) {
  auto end = body.find_first_of(",\r\n");
  return body.substr(0, end) == "ret=OK";
}

class KeyedTransport final : public Transport {
 public:
  KeyedTransport(std::string address, Limits limits, Retries retries, KeyAccess access)
      : key_(std::move(access.key)),
        onRegistered_(std::move(access.onRegistered)),
        connection_(std::move(address), limits, std::move(retries),
                    TlsOptions{{{"X-Daikin-uuid", std::move(access.uuid)}},
                               std::move(access.checkCertificate),
                               std::move(access.onHandshake)}) {}

  asio::awaitable<Error> Get(std::string_view target, Response& out) override {
    if (auto err = co_await connection_.Get(target, out)) co_return err;
    if (out.status != kForbidden || registered_) co_return Error();
    if (auto err = co_await enrol()) co_return err;
    co_return co_await connection_.Get(target, out);
  }

  asio::awaitable<Error> Post(std::string_view target, std::string_view contentType,
                              std::string_view body, Response& out) override {
    if (auto err = co_await connection_.Post(target, contentType, body, out)) co_return err;
    if (out.status != kForbidden || registered_) co_return Error();
    if (auto err = co_await enrol()) co_return err;
    co_return co_await connection_.Post(target, contentType, body, out);
  }

  Error StatusError(std::string_view method, std::string_view target,
                    unsigned status) const override {
    return connection_.StatusError(method, target, status);
  }

  void Close() override { connection_.Close(); }

  // An adapter that forgot the UUID (a reset) is registered again in the
  // next round.
  void NewRound() override { registered_ = false; }

 private:
  // Once a round: a second 403 after it is the adapter's answer.
  asio::awaitable<Error> enrol() {
    registered_ = true;
    const std::string target = "/common/register_terminal?key=" + key_;
    Response reply;
    if (auto err = co_await connection_.Get(target, reply)) co_return err;
    if (reply.status == kForbidden) {
      co_return Error::Naming(connection_.StatusError("Get", target, reply.status).Message() +
                              ": the adapter refused the key");
    }
    if (!reply.Succeeded()) co_return connection_.StatusError("Get", target, reply.status);
    if (!confirmed(reply.body)) {
      co_return Error::Naming(connection_.StatusError("Get", target, reply.status).Message() +
                              ": the adapter did not confirm the registration");
    }
    if (onRegistered_) onRegistered_();
    co_return Error();
  }

  std::string key_;
  std::function<void()> onRegistered_;
  TlsConnection connection_;
  bool registered_ = false;
};

}  // namespace

std::unique_ptr<Transport> NewKeyedTransport(std::string address, Limits limits, Retries retries,
                                             KeyAccess access) {
  return std::make_unique<KeyedTransport>(std::move(address), limits, std::move(retries),
                                          std::move(access));
}

}  // namespace daikin::http
