#pragma once

// The service's HTTP server: GET and HEAD only, every request answered at
// once from what the handler has, within bounds that no client can push.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/any_io_executor.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "cmd/brisko/config/serve_settings.hpp"
#include "pkg/error/error.hpp"

namespace serve {

// Connections open at once. One more takes the place of the one that has
// waited longest for its next request, so that idle clients cannot shut
// out a scrape.
inline constexpr std::size_t kMaxConnections = 64;
// A request's head, and a body, which no endpoint reads.
inline constexpr std::size_t kMaxRequestHead = 8 * 1024;
inline constexpr std::size_t kMaxRequestBody = 4 * 1024;
// From a request's first byte to its last: a slow client is cut off.
inline constexpr std::chrono::seconds kRequestTime{10};
// How long a kept connection may wait for its next request.
inline constexpr std::chrono::seconds kIdleTime{60};
// For the answer to go out to a client that reads slowly.
inline constexpr std::chrono::seconds kAnswerTime{10};

struct HttpAnswer {
  unsigned status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
};

// Gives the answer to a GET of target (path and query, as sent).
using HttpHandler = std::function<HttpAnswer(std::string_view target)>;

class HttpService {
 public:
  HttpService(const boost::asio::any_io_executor& executor, HttpHandler handler);
  ~HttpService();
  HttpService(const HttpService&) = delete;
  HttpService& operator=(const HttpService&) = delete;

  // Binds the address (every interface, IPv6 and IPv4, when it names no
  // host) and serves on the executor's loop; `bound` gets the address as
  // ListenText writes it, with the port bound.
  brisko::Error Listen(const ListenAddress& address, std::string& bound);

  // The acceptor, the handler and the connections, shared with the
  // coroutines that serve them.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace serve
