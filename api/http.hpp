#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "api/error.hpp"

namespace daikin::http {

struct Response {
  unsigned status = 0;
  std::string body;

  // Whether the status says that the request was served (2xx).
  bool Succeeded() const { return status >= 200 && status <= 299; }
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

// One unit's HTTP connection: opened on first use, kept alive across that
// unit's requests (one at a time; never a second connection to the unit),
// closed by Close() or on destruction. For one thread at a time.
class Connection {
 public:
  // address: a host name, an IPv4 literal or a bracketed IPv6 literal,
  // optionally with ":port" (80 without); read once, here.
  explicit Connection(std::string address, Limits limits = {});
  ~Connection();
  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;

  // GET http://<address><target>, target being a path with an optional query;
  // the request carries the Host header only. Fills `out` with whatever reply
  // comes back, whatever its status. Failures read `Get "http://ADDR/PATH":
  // cause`, e.g. "connection refused", "no such host", "timed out after 10s",
  // "reply body larger than 1048576 bytes"; `out` is then left as it was.
  Error Get(std::string_view target, Response& out);

  // POST of `body` to http://<address><target>, with the Host, Content-Type
  // and Content-Length headers, on the same connection, limits and deadline
  // as Get. Failures read `Post "http://ADDR/PATH": cause`.
  Error Post(std::string_view target, std::string_view contentType, std::string_view body,
             Response& out);

  // The failure for a reply that its caller cannot use, named by the
  // request and the reply's status: `Get "http://ADDR/PATH": 404 Not Found`.
  // method is "Get" or "Post", as in the failures above.
  Error StatusError(std::string_view method, std::string_view target, unsigned status) const;

  // Closes the kept connection, if any; the next request opens a new one.
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace daikin::http
