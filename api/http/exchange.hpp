#pragma once

// One unit's requests over a kept connection, the same whatever carries the
// bytes: plain TCP or TLS. A Link opens and closes the connection; the
// request, its tries and the reply within its bounds are written and
// compiled once, here.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/verb.hpp>
#include <boost/system/error_code.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/http/address.hpp"
#include "api/http/transport.hpp"
#include "pkg/stream/byte_stream.hpp"

namespace daikin::http::detail {

using Clock = std::chrono::steady_clock;

// One request as the caller asked for it.
struct Request {
  boost::beast::http::verb verb;
  std::string_view method;  // as failures name it: "Get", "Post"
  std::string_view target;
  std::string_view contentType;  // with a body only
  std::string_view body;
};

// How one try of a request ended: success, a transport error, or a failure
// described in words (cause).
struct Outcome {
  boost::system::error_code ec;
  std::string cause;
  // The peer refused, reset or closed the connection before a byte of the
  // reply came: worth another try. A kept connection that the peer has
  // closed meanwhile ends this way too.
  bool refused = false;

  bool failed() const { return ec.failed() || !cause.empty(); }
};

inline Outcome failure(std::string cause, bool refused = false) {
  return {{}, std::move(cause), refused};
}
inline Outcome timedOut() { return {boost::beast::error::timeout, {}, false}; }

// "404 Not Found": the status and its standard reason, not the peer's words.
std::string statusText(unsigned status);
// Failures by which a kept connection shows that the peer has closed it.
bool closedByPeer(const boost::system::error_code& ec);
// The cause of a failed try, in the words of the tool's error lines.
std::string describe(const Outcome& outcome, const Limits& limits);
// The target as error texts show it: the value of a `key` in its query is
// the adapter's secret and never shown.
std::string redacted(std::string_view target);

// An awaitable that gives err at once, for a call that fails before its
// request.
boost::asio::awaitable<Error> FailAtOnce(Error err);

// url in double quotes, with backslash escapes.
std::string quotedUrl(const std::string& url);
// The end of the connection as TCP gives it.
bool endOfStream(const boost::system::error_code& ec);

// What one read from the connection asks for at first, and at most: a unit's
// reply fits the first; a long one doubles it up to the second. The room
// is made only once the reply's bytes are there, and given back once they
// are read, so that the units waiting for their replies hold none.
inline constexpr std::size_t kFirstReadSize = 1024;
inline constexpr std::size_t kLargestReadSize = 64 * 1024;

// What carries one unit's requests: it opens the connection and closes it.
class Link {
 public:
  virtual ~Link() = default;

  // The kept connection; null when there is none.
  virtual stream::ByteStream* connection() = 0;
  // Why the link cannot make a connection at all (TLS without its
  // context), before a connection is tried; nothing when it can.
  virtual Outcome unusable() { return {}; }
  // Makes the connection over tcp, connected to the unit within the
  // deadline (TLS shakes hands over it); on failure no connection is kept.
  virtual boost::asio::awaitable<Outcome> open(stream::TimedSocket tcp,
                                               Clock::time_point deadline) = 0;
  virtual void close() = 0;
  // An end of the connection of the link's own, such as TLS's without
  // close_notify.
  virtual bool truncated(const boost::system::error_code& ec) const = 0;
  // Why the link itself ended the connection, if it did (a renegotiation
  // that showed a certificate the pin refused); empty otherwise.
  virtual std::string fault() const { return {}; }
};

// A unit's requests, one at a time, over the connection that its link opens.
class Exchange {
 public:
  // scheme ("http", "https") and defaultPort as the link speaks.
  Exchange(std::unique_ptr<Link> link, std::string_view scheme, std::uint16_t defaultPort,
           std::string address, Limits limits, Retries retries, std::vector<Header> headers = {});
  ~Exchange();

  // Nothing thrown inside (allocation, Asio, OpenSSL) leaves the exchange.
  // While it waits for a reply it holds only its own small state: the
  // request's bytes are gone once written, the parser and the reply's bytes
  // made once they come.
  boost::asio::awaitable<Error> Perform(Request request, Response& out);

  // The one shape of every failure: `Get "SCHEME://ADDR/PATH": cause`.
  Error Failed(std::string_view method, std::string_view target, std::string_view cause) const;

  void Close();

 private:
  // The tries of one request: the deadline of the one under way, whether
  // it is on a kept connection, how many were tried again.
  struct Tries {
    Clock::time_point deadline;
    bool reused = false;
    std::size_t retries = 0;
  };
  enum class Next { kDone, kFail, kAgain, kPause };

  // Why no request can go at all (the address, a character of the target).
  Error refusedAtOnce(const Request& request) const;
  // What follows a try that ended with outcome, which a fault of the link
  // replaces.
  Next afterTry(Outcome& outcome, Tries& tries);
  boost::asio::awaitable<void> pauseBeforeRetry(const Request& request, const Outcome& outcome,
                                                Tries& tries);
  // One request and its reply on the kept connection, or on a new one.
  boost::asio::awaitable<Outcome> exchange(const Request& request, const std::string& target,
                                           Clock::time_point deadline, Response& out);
  boost::asio::awaitable<Outcome> connect(Clock::time_point deadline);
  boost::asio::awaitable<Outcome> writeRequest(const Request& request, const std::string& target);
  std::string serializedRequest(const Request& request, const std::string& target) const;

  std::unique_ptr<Link> link_;
  std::string_view scheme_;
  std::string address_;
  Limits limits_;
  Retries retries_;
  std::vector<Header> headers_;
  UnitAddress base_;
  std::optional<std::string> addressFault_;  // why no request can go to the address
};

}  // namespace daikin::http::detail
