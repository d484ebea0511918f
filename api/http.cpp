// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include "api/http.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <cctype>
#include <exception>
#include <limits>
#include <optional>
#include <vector>

#include "api/http_address.hpp"
#include "api/name_lookup.hpp"
#include "pkg/text/quote.hpp"

namespace daikin::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;
using beast::error_code;
using Clock = std::chrono::steady_clock;

constexpr auto kAwaitResult = asio::as_tuple(asio::use_awaitable);

// One request as the caller asked for it.
struct Request {
  bhttp::verb verb;
  std::string_view method;  // as failures name it: "Get", "Post"
  std::string_view target;
  std::string_view contentType;  // with a body only
  std::string_view body;
};

using Parser = bhttp::response_parser<bhttp::string_body>;

// What one read from the connection asks for at first, and at most: a unit's
// reply fits the first; a long one doubles it up to the second.
constexpr std::size_t kFirstReadSize = 4 * 1024;
constexpr std::size_t kLargestReadSize = 64 * 1024;

// The bytes of one reply read so far and not yet parsed, and how many more
// the reply may take from the connection.
struct ReplyBytes {
  beast::flat_buffer buffer;
  std::size_t left = 0;
  std::size_t readSize = kFirstReadSize;
};

// "404 Not Found": the status and its standard reason, not the peer's words.
std::string statusText(unsigned status) {
  const auto known = bhttp::int_to_status(status);
  if (known == bhttp::status::unknown) return std::to_string(status);
  const auto reason = bhttp::obsolete_reason(known);
  return std::to_string(status) + " " + std::string(reason.data(), reason.size());
}

// An informational reply that the real one follows (RFC 9110, 15.2).
bool isInterim(unsigned status) { return status / 100 == 1 && status != 101; }

// How one try of a request ended: success, a transport error, or a failure
// described in words (cause).
struct Outcome {
  error_code ec;
  std::string cause;
  // The peer refused, reset or closed the connection before a byte of the
  // reply came: worth another try. A kept connection that the peer has
  // closed meanwhile ends this way too.
  bool refused = false;

  bool failed() const { return ec.failed() || !cause.empty(); }
};

Outcome failure(std::string cause) { return {{}, std::move(cause), false}; }
Outcome timedOut() { return {beast::error::timeout, {}, false}; }

std::string lowerCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string durationText(std::chrono::milliseconds d) {
  if (d.count() % 1000 == 0) return std::to_string(d.count() / 1000) + "s";
  return std::to_string(d.count()) + "ms";
}

bool isBeastHttpError(const error_code& ec) {
  return ec.category() == bhttp::make_error_code(bhttp::error::end_of_stream).category();
}

// Failures by which a kept connection shows that the peer has closed it.
bool closedByPeer(const error_code& ec) {
  return ec == bhttp::error::end_of_stream || ec == asio::error::eof ||
         ec == asio::error::connection_reset || ec == asio::error::broken_pipe ||
         ec == asio::error::connection_aborted;
}

std::string describe(const Outcome& outcome, const Limits& limits) {
  if (!outcome.cause.empty()) return outcome.cause;
  const error_code& ec = outcome.ec;
  if (ec == beast::error::timeout) return "timed out after " + durationText(limits.timeout);
  if (ec == bhttp::error::end_of_stream || ec == asio::error::eof) {
    return "connection closed before the reply";
  }
  if (ec == bhttp::error::partial_message) return "connection closed before the end of the reply";
  if (ec == bhttp::error::header_limit) {
    return "reply headers larger than " + std::to_string(limits.max_bytes) + " bytes";
  }
  if (ec == bhttp::error::body_limit) {
    return "reply body larger than " + std::to_string(limits.max_bytes) + " bytes";
  }
  if (isBeastHttpError(ec)) return "malformed reply: " + lowerCase(ec.message());
  return lowerCase(ec.message());
}

}  // namespace

struct Connection::Impl {
  std::string address;
  Limits limits;
  Retries retries;
  UnitAddress base;
  std::optional<std::string> addressFault;  // why no request can go to the address
  std::optional<beast::tcp_stream> stream;  // the kept connection, if any

  Impl(std::string a, Limits l, Retries r)
      : address(std::move(a)), limits(l), retries(std::move(r)) {
    addressFault = parseAddress(address, 80, base);
  }

  // The one shape of every failure: `Get "http://ADDR/PATH": cause`.
  Error failed(std::string_view method, std::string_view target, std::string_view cause) const {
    return Error::New(std::string(method) + " " +
                      text::Quote("http://" + address + std::string(target)) + ": " +
                      std::string(cause));
  }
  Error failed(const Request& request, std::string_view cause) const {
    return failed(request.method, request.target, cause);
  }

  asio::awaitable<Error> perform(Request request, Response& out);
  asio::awaitable<Error> send(const Request& request, Response& out);
  asio::awaitable<Outcome> tryOnce(const Request& request, const std::string& target,
                                   Response& out);
  asio::awaitable<Outcome> exchange(const Request& request, const std::string& target,
                                    Clock::time_point deadline, Response& out);
  asio::awaitable<Outcome> readReply(Clock::time_point deadline, Response& out);
  template <class Done>
  asio::awaitable<Outcome> readUntil(Parser& parser, ReplyBytes& bytes, Clock::time_point deadline,
                                     Done done);
  asio::awaitable<Outcome> open(Clock::time_point deadline);
  void close();
};

// Nothing thrown inside (allocation, Asio) leaves the connection.
asio::awaitable<Error> Connection::Impl::perform(Request request, Response& out) {
  std::string cause;
  try {
    co_return co_await send(request, out);
  } catch (const std::exception& e) {
    cause = lowerCase(e.what());
  } catch (...) {
    cause = "unknown failure";
  }
  close();
  co_return failed(request, cause);
}

asio::awaitable<Error> Connection::Impl::send(const Request& request, Response& out) {
  if (addressFault) co_return failed(request, *addressFault);
  if (auto cause = badCharacter(request.target)) co_return failed(request, *cause);
  const std::string target = requestTarget(base, request.target);

  Outcome outcome = co_await tryOnce(request, target, out);
  // Units drop connections under bursts and refuse them while they recover;
  // a timeout has used its try's whole time and is not tried again.
  for (std::chrono::milliseconds pause : retries.pauses) {
    if (!outcome.failed() || !outcome.refused) break;
    if (retries.onRetry) retries.onRetry(failed(request, describe(outcome, limits)), pause);
    asio::steady_timer wait(co_await asio::this_coro::executor, pause);
    co_await wait.async_wait(kAwaitResult);
    outcome = co_await tryOnce(request, target, out);
  }
  if (outcome.failed()) co_return failed(request, describe(outcome, limits));
  co_return Error();
}

// One try, within a time limit of its own. A kept connection that turns out
// to be closed is replaced at once, within the same limit.
asio::awaitable<Outcome> Connection::Impl::tryOnce(const Request& request,
                                                   const std::string& target, Response& out) {
  auto deadline = Clock::now() + limits.timeout;
  bool reused = stream.has_value();
  Outcome outcome = co_await exchange(request, target, deadline, out);
  if (outcome.failed() && outcome.refused && reused && Clock::now() < deadline) {
    close();
    outcome = co_await exchange(request, target, deadline, out);
  }
  if (outcome.failed()) close();
  co_return outcome;
}

asio::awaitable<Outcome> Connection::Impl::exchange(const Request& request,
                                                    const std::string& target,
                                                    Clock::time_point deadline, Response& out) {
  if (!stream) {
    if (Outcome opened = co_await open(deadline); opened.failed()) co_return opened;
  }

  bhttp::request<bhttp::string_body> message{request.verb, target, 11};
  message.set(bhttp::field::host, base.authority);
  if (request.verb == bhttp::verb::post) {
    message.set(bhttp::field::content_type,
                beast::string_view(request.contentType.data(), request.contentType.size()));
    message.body().assign(request.body);
    message.prepare_payload();
  }
  stream->expires_at(deadline);
  auto [ec, written] = co_await bhttp::async_write(*stream, message, kAwaitResult);
  if (ec) co_return Outcome{ec, {}, closedByPeer(ec)};

  co_return co_await readReply(deadline, out);
}

// Interim replies (100 Continue, 103 Early Hints) may come before the reply
// and are skipped; 101 Switching Protocols is taken as the reply, and ends
// HTTP on the connection.
asio::awaitable<Outcome> Connection::Impl::readReply(Clock::time_point deadline, Response& out) {
  ReplyBytes bytes{{}, limits.max_reply_bytes};
  std::optional<Parser> parser;
  do {
    parser.emplace();
    parser->header_limit(static_cast<std::uint32_t>(
        std::min<std::size_t>(limits.max_bytes, std::numeric_limits<std::uint32_t>::max())));
    parser->body_limit(static_cast<std::uint64_t>(limits.max_bytes));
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
  bool keep = parser->keep_alive() && parser->get().result() != bhttp::status::switching_protocols;
  auto reply = parser->release();
  out.status = reply.result_int();
  out.body = std::move(reply.body());
  // Bytes after the reply mean the framing is not what it seemed: start over.
  if (!keep || bytes.buffer.size() != 0) close();
  co_return Outcome{};
}

// Hands the parser what the buffer holds, and reads more, until done(parser).
// Every byte read counts against the reply's bound, whatever the parser
// makes of it: framing that it consumes and drops (chunk sizes, extensions,
// trailers, interim replies) costs as much as the body it keeps.
template <class Done>
asio::awaitable<Outcome> Connection::Impl::readUntil(Parser& parser, ReplyBytes& bytes,
                                                     Clock::time_point deadline, Done done) {
  for (;;) {
    while (!done(parser) && bytes.buffer.size() > 0) {
      error_code ec;
      bytes.buffer.consume(parser.put(bytes.buffer.data(), ec));
      if (ec == bhttp::error::need_more) break;
      if (ec) co_return Outcome{ec, {}, false};
    }
    if (done(parser)) co_return Outcome{};
    if (bytes.left == 0) {
      co_return failure("reply larger than " + std::to_string(limits.max_reply_bytes) + " bytes");
    }
    // A peer that always has bytes ready never lets a read wait for the
    // stream's timer: the deadline is checked here as well.
    if (Clock::now() >= deadline) co_return timedOut();

    const bool nothingYet = bytes.left == limits.max_reply_bytes;
    stream->expires_at(deadline);
    auto [ec, got] = co_await stream->async_read_some(
        bytes.buffer.prepare(std::min(bytes.readSize, bytes.left)), kAwaitResult);
    bytes.buffer.commit(got);
    bytes.left -= got;
    if (got == bytes.readSize) bytes.readSize = std::min(2 * bytes.readSize, kLargestReadSize);
    if (ec == asio::error::eof && parser.got_some()) {
      // A body framed by the end of the connection ends here; anything else
      // was cut short.
      parser.put_eof(ec);
      if (!ec && !done(parser)) ec = bhttp::error::partial_message;
    }
    if (ec) co_return Outcome{ec, {}, nothingYet && closedByPeer(ec)};
  }
}

asio::awaitable<Outcome> Connection::Impl::open(Clock::time_point deadline) {
  std::vector<tcp::endpoint> endpoints;
  if (base.literal) {
    endpoints = {tcp::endpoint(*base.literal, base.port)};
  } else {
    Lookup lookup = co_await lookUp(base.host, base.port, deadline);
    if (lookup.timedOut) co_return timedOut();
    if (!lookup.cause.empty()) co_return failure(lookup.cause);
    endpoints = std::move(lookup.endpoints);
  }
  stream.emplace(co_await asio::this_coro::executor);
  stream->expires_at(deadline);
  auto [ec, endpoint] = co_await stream->async_connect(endpoints, kAwaitResult);
  if (ec) {
    stream.reset();
    co_return Outcome{ec, {}, ec == asio::error::connection_refused || closedByPeer(ec)};
  }
  co_return Outcome{};
}

void Connection::Impl::close() {
  if (!stream) return;
  try {
    stream->close();
  } catch (...) {
    // Only cancelling its timer can throw; the stream goes away all the same.
  }
  stream.reset();
}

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

asio::awaitable<Error> Connection::Get(std::string_view target, Response& out) {
  if (!impl_) co_return Error::New("Get on a moved-from HTTP connection");
  co_return co_await impl_->perform({bhttp::verb::get, "Get", target, {}, {}}, out);
}

asio::awaitable<Error> Connection::Post(std::string_view target, std::string_view contentType,
                                        std::string_view body, Response& out) {
  if (!impl_) co_return Error::New("Post on a moved-from HTTP connection");
  co_return co_await impl_->perform({bhttp::verb::post, "Post", target, contentType, body}, out);
}

Error Connection::StatusError(std::string_view method, std::string_view target,
                              unsigned status) const {
  if (!impl_) return Error::New(std::string(method) + " on a moved-from HTTP connection");
  return impl_->failed(method, target, statusText(status));
}

void Connection::Close() {
  if (impl_) impl_->close();
}

}  // namespace daikin::http
