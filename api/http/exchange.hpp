#pragma once

// One unit's requests over a kept connection, the same whatever carries the
// bytes: plain TCP or TLS. A Link opens and closes the stream; the request,
// its tries and the reply within its bounds are written once, here.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/http/address.hpp"
#include "api/http/transport.hpp"
#include "pkg/text/case.hpp"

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

// url in double quotes, with backslash escapes.
std::string quotedUrl(const std::string& url);
// The end of the connection as TCP gives it.
bool endOfStream(const boost::system::error_code& ec);

// Looks the address up (unless it is a literal) and connects stream to it
// within the deadline.
boost::asio::awaitable<Outcome> connectTcp(boost::beast::tcp_stream& stream,
                                           const UnitAddress& address, Clock::time_point deadline);

// What one read from the connection asks for at first, and at most: a unit's
// reply fits the first; a long one doubles it up to the second.
inline constexpr std::size_t kFirstReadSize = 4 * 1024;
inline constexpr std::size_t kLargestReadSize = 64 * 1024;

// A unit's requests, one at a time, over the stream that Link opens.
// Link provides:
//   using Stream;                      // beast::tcp_stream or a TLS stream over one
//   static constexpr scheme;           // "http", "https"
//   static constexpr defaultPort;
//   std::optional<Stream> stream;      // the kept connection, if any
//   awaitable<Outcome> open(const UnitAddress&, Clock::time_point deadline);
//   void close();
//   static bool truncated(ec);         // an end of the connection of the Link's own
template <class Link>
class Exchange {
 public:
  Exchange(std::string address, Limits limits, Retries retries, std::vector<Header> headers = {})
      : address_(std::move(address)),
        limits_(limits),
        retries_(std::move(retries)),
        headers_(std::move(headers)) {
    addressFault_ = parseAddress(address_, Link::kDefaultPort, base_);
  }

  Link& link() { return link_; }

  // Nothing thrown inside (allocation, Asio, OpenSSL) leaves the exchange.
  boost::asio::awaitable<Error> Perform(Request request, Response& out) {
    std::string cause;
    try {
      co_return co_await send(request, out);
    } catch (const std::exception& e) {
      cause = text::LowerCase(e.what());
    } catch (...) {
      cause = "unknown failure";
    }
    Close();
    co_return Failed(request.method, request.target, cause);
  }

  // The one shape of every failure: `Get "SCHEME://ADDR/PATH": cause`.
  Error Failed(std::string_view method, std::string_view target, std::string_view cause) const {
    std::string url = std::string(Link::kScheme) + "://" + address_ + redacted(target);
    return Error::New(std::string(method) + " " + quotedUrl(url) + ": " + std::string(cause));
  }

  void Close() {
    if (link_.stream) link_.close();
  }

 private:
  using Parser = boost::beast::http::response_parser<boost::beast::http::string_body>;

  // The bytes of one reply read so far and not yet parsed, and how many more
  // the reply may take from the connection.
  struct ReplyBytes {
    boost::beast::flat_buffer buffer;
    std::size_t left = 0;
    std::size_t readSize = kFirstReadSize;
  };

  static constexpr auto kAwaitResult = boost::asio::as_tuple(boost::asio::use_awaitable);

  boost::asio::awaitable<Error> send(const Request& request, Response& out) {
    if (addressFault_) co_return Failed(request.method, request.target, *addressFault_);
    if (auto cause = badCharacter(request.target)) {
      co_return Failed(request.method, request.target, *cause);
    }
    const std::string target = requestTarget(base_, request.target);

    Outcome outcome = co_await tryOnce(request, target, out);
    // Units drop connections under bursts and refuse them while they
    // recover; a timeout has used its try's whole time and is not tried
    // again.
    for (std::chrono::milliseconds pause : retries_.pauses) {
      if (!outcome.failed() || !outcome.refused) break;
      if (retries_.onRetry) {
        retries_.onRetry(Failed(request.method, request.target, describe(outcome, limits_)), pause);
      }
      boost::asio::steady_timer wait(co_await boost::asio::this_coro::executor, pause);
      co_await wait.async_wait(kAwaitResult);
      outcome = co_await tryOnce(request, target, out);
    }
    if (outcome.failed()) {
      co_return Failed(request.method, request.target, describe(outcome, limits_));
    }
    co_return Error();
  }

  // One try, within a time limit of its own. A kept connection that turns
  // out to be closed is replaced at once, within the same limit.
  boost::asio::awaitable<Outcome> tryOnce(const Request& request, const std::string& target,
                                          Response& out) {
    auto deadline = Clock::now() + limits_.timeout;
    bool reused = link_.stream.has_value();
    Outcome outcome = co_await exchange(request, target, deadline, out);
    if (outcome.failed() && outcome.refused && reused && Clock::now() < deadline) {
      Close();
      outcome = co_await exchange(request, target, deadline, out);
    }
    if (outcome.failed()) Close();
    co_return outcome;
  }

  boost::asio::awaitable<Outcome> exchange(const Request& request, const std::string& target,
                                           Clock::time_point deadline, Response& out) {
    namespace bhttp = boost::beast::http;
    if (!link_.stream) {
      if (Outcome opened = co_await link_.open(base_, deadline); opened.failed()) {
        link_.stream.reset();
        co_return opened;
      }
    }

    bhttp::request<bhttp::string_body> message{request.verb, target, 11};
    message.set(bhttp::field::host, base_.authority);
    for (const Header& header : headers_) message.set(header.name, header.value);
    if (request.verb == bhttp::verb::post) {
      message.set(
          bhttp::field::content_type,
          boost::beast::string_view(request.contentType.data(), request.contentType.size()));
      message.body().assign(request.body);
      message.prepare_payload();
    }
    lowest().expires_at(deadline);
    auto [ec, written] = co_await bhttp::async_write(*link_.stream, message, kAwaitResult);
    if (ec) co_return Outcome{ec, {}, closedByPeer(ec) || Link::truncated(ec)};

    co_return co_await readReply(deadline, out);
  }

  // Interim replies (100 Continue, 103 Early Hints) may come before the
  // reply and are skipped; 101 Switching Protocols is taken as the reply,
  // and ends HTTP on the connection.
  boost::asio::awaitable<Outcome> readReply(Clock::time_point deadline, Response& out) {
    namespace bhttp = boost::beast::http;
    ReplyBytes bytes{{}, limits_.max_reply_bytes};
    std::optional<Parser> parser;
    do {
      parser.emplace();
      parser->header_limit(static_cast<std::uint32_t>(
          std::min<std::size_t>(limits_.max_bytes, std::numeric_limits<std::uint32_t>::max())));
      parser->body_limit(static_cast<std::uint64_t>(limits_.max_bytes));
      auto headerDone = [](const Parser& p) { return p.is_header_done(); };
      if (Outcome read = co_await readUntil(*parser, bytes, deadline, headerDone); read.failed()) {
        co_return read;
      }
    } while (isInterim(parser->get().result_int()));
    parser->eager(true);
    auto messageDone = [](const Parser& p) { return p.is_done(); };
    if (Outcome read = co_await readUntil(*parser, bytes, deadline, messageDone); read.failed()) {
      co_return read;
    }

    // The parser's keep_alive, not the message's: it also knows that a body
    // framed by the end of the connection has used the connection up.
    bool keep =
        parser->keep_alive() && parser->get().result() != bhttp::status::switching_protocols;
    auto reply = parser->release();
    out.status = reply.result_int();
    out.body = std::move(reply.body());
    // Bytes after the reply mean the framing is not what it seemed: start
    // over.
    if (!keep || bytes.buffer.size() != 0) Close();
    co_return Outcome{};
  }

  // Hands the parser what the buffer holds, and reads more, until
  // done(parser). Every byte read counts against the reply's bound, whatever
  // the parser makes of it: framing that it consumes and drops (chunk sizes,
  // extensions, trailers, interim replies) costs as much as the body it
  // keeps.
  template <class Done>
  boost::asio::awaitable<Outcome> readUntil(Parser& parser, ReplyBytes& bytes,
                                            Clock::time_point deadline, Done done) {
    namespace bhttp = boost::beast::http;
    for (;;) {
      while (!done(parser) && bytes.buffer.size() > 0) {
        boost::system::error_code ec;
        bytes.buffer.consume(parser.put(bytes.buffer.data(), ec));
        if (ec == bhttp::error::need_more) break;
        if (ec) co_return Outcome{ec, {}, false};
      }
      if (done(parser)) co_return Outcome{};
      if (bytes.left == 0) {
        co_return failure("reply larger than " + std::to_string(limits_.max_reply_bytes) +
                          " bytes");
      }
      // A peer that always has bytes ready never lets a read wait for the
      // stream's timer: the deadline is checked here as well.
      if (Clock::now() >= deadline) co_return timedOut();

      const bool nothingYet = bytes.left == limits_.max_reply_bytes;
      lowest().expires_at(deadline);
      auto [ec, got] = co_await link_.stream->async_read_some(
          bytes.buffer.prepare(std::min(bytes.readSize, bytes.left)), kAwaitResult);
      bytes.buffer.commit(got);
      bytes.left -= got;
      if (got == bytes.readSize) bytes.readSize = std::min(2 * bytes.readSize, kLargestReadSize);
      if ((endOfStream(ec) || Link::truncated(ec)) && parser.got_some()) {
        // A body framed by the end of the connection ends here; anything
        // else was cut short.
        ec = {};
        parser.put_eof(ec);
        if (!ec && !done(parser)) ec = bhttp::error::partial_message;
      }
      if (ec) co_return Outcome{ec, {}, nothingYet && (closedByPeer(ec) || Link::truncated(ec))};
    }
  }

  static bool isInterim(unsigned status) { return status / 100 == 1 && status != 101; }

  boost::beast::tcp_stream& lowest() { return boost::beast::get_lowest_layer(*link_.stream); }

  std::string address_;
  Limits limits_;
  Retries retries_;
  std::vector<Header> headers_;
  UnitAddress base_;
  std::optional<std::string> addressFault_;  // why no request can go to the address
  Link link_;
};

}  // namespace daikin::http::detail
