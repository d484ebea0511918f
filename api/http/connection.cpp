// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include "api/http/connection.hpp"

#include <boost/asio/this_coro.hpp>

#include <optional>
#include <string_view>

#include "api/http/exchange.hpp"
#include "pkg/stream/plain_stream.hpp"

namespace daikin::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using detail::Outcome;

// Plain TCP, port 80 unless the address names one.
class PlainLink final : public detail::Link {
 public:
  stream::ByteStream* connection() override { return plain_ ? &*plain_ : nullptr; }

  asio::awaitable<Outcome> open(stream::TimedSocket tcp, detail::Clock::time_point) override {
    plain_.emplace(std::move(tcp));
    co_return Outcome{};
  }

  void close() override {
    plain_->Lowest().close();
    plain_.reset();
  }

  bool truncated(const boost::system::error_code&) const override { return false; }

 private:
  std::optional<stream::PlainStream> plain_;
};

}  // namespace

struct Connection::Impl : detail::Exchange {
  Impl(std::string address, Limits limits, Retries retries)
      : Exchange(std::make_unique<PlainLink>(), "http", 80, std::move(address), limits,
                 std::move(retries)) {}
};

Connection::Connection(std::string address, Limits limits, Retries retries)
    : impl_(std::make_unique<Impl>(std::move(address), limits, std::move(retries))) {}

Connection::~Connection() { Close(); }

Connection::Connection(Connection&&) noexcept = default;

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    Close();
    impl_ = std::move(other.impl_);
  }
  return *this;
}

// The exchange's own coroutines, with no frame of these calls around them.
asio::awaitable<Error> Connection::Get(std::string_view target, Response& out) {
  if (!impl_) return detail::FailAtOnce(Error::New("Get on a moved-from HTTP connection"));
  return impl_->Perform({bhttp::verb::get, "Get", target, {}, {}}, out);
}

asio::awaitable<Error> Connection::Post(std::string_view target, std::string_view contentType,
                                        std::string_view body, Response& out) {
  if (!impl_) return detail::FailAtOnce(Error::New("Post on a moved-from HTTP connection"));
  return impl_->Perform({bhttp::verb::post, "Post", target, contentType, body}, out);
}

Error Connection::StatusError(std::string_view method, std::string_view target,
                              unsigned status) const {
  if (!impl_) return Error::New(std::string(method) + " on a moved-from HTTP connection");
  return impl_->Failed(method, target, detail::statusText(status));
}

void Connection::Close() {
  if (impl_) impl_->Close();
}

}  // namespace daikin::http
