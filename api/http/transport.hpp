#pragma once

// How a unit's protocol reaches the unit: requests out, replies back, each
// within its bounds.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "api/error.hpp"

// Plain HTTP is one transport; HTTP over TLS another.
namespace daikin::http {

struct Response {
  unsigned status = 0;
  std::string body;

  // Whether the status says that the request was served (2xx).
  bool Succeeded() const { return status >= 200 && status <= 299; }
};

// A header that every request of a connection carries, besides Host.
struct Header {
  std::string name;
  std::string value;
};

struct Limits {
  // For everything one request does: name resolution, connect, write, read,
  // and the one retry on a stale kept-alive connection.
  std::chrono::milliseconds timeout{10000};
  // For the headers and, apart, for the body: units send a few hundred bytes.
  // A reply over it fails, and its connection is closed.
  std::size_t max_bytes = 1 << 20;
  // For every byte read for one reply: interim replies, status line,
  // headers, chunk sizes and extensions, trailers and body. A peer that
  // sends framing without end meets it.
  std::size_t max_reply_bytes = 2 << 20;
};

// How a request is tried again after the unit refused, reset or closed the
// connection before a byte of its reply: once after each pause. A timeout,
// or a failure after any byte of a reply, is never tried again, so that a
// request ends within its time limit and the pauses.
struct Retries {
  std::vector<std::chrono::milliseconds> pauses{std::chrono::milliseconds(500),
                                                std::chrono::milliseconds(1000)};
  // Called before each pause with the failure of the try that went before;
  // may be empty.
  std::function<void(const Error& failure, std::chrono::milliseconds pause)> onRetry;
};

// One unit's requests, one at a time, on the event loop that awaits them.
// Every operation ends within the limits it was made with and gives its
// failure as a value naming the request: `Get "http://ADDR/PATH": cause`.
class Transport {
 public:
  virtual ~Transport() = default;

  // GET of target, a path with an optional query. Fills `out` with whatever
  // reply comes back, whatever its status; on failure `out` is as it was.
  virtual boost::asio::awaitable<Error> Get(std::string_view target, Response& out) = 0;

  // POST of body to target, with its Content-Type, as Get otherwise.
  virtual boost::asio::awaitable<Error> Post(std::string_view target, std::string_view contentType,
                                             std::string_view body, Response& out) = 0;

  // The failure for a reply that its caller cannot use, named by the
  // request and the reply's status: `Get "http://ADDR/PATH": 404 Not Found`.
  // method is "Get" or "Post", as in the failures above.
  virtual Error StatusError(std::string_view method, std::string_view target,
                            unsigned status) const = 0;

  // Closes the kept connection, if any; the next request opens a new one.
  virtual void Close() = 0;

  // A new round of a watch: what a transport does at most once a round (a
  // registration) may be done again.
  virtual void NewRound() {}
};

}  // namespace daikin::http
