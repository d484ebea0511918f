#include "api/http/exchange.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <tuple>

#include "api/http/name_lookup.hpp"
#include "pkg/error/system_reason.hpp"
#include "pkg/stream/serialized.hpp"
#include "pkg/text/case.hpp"
#include "pkg/text/quote.hpp"

namespace daikin::http::detail {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

std::string durationText(std::chrono::milliseconds d) {
  if (d.count() % 1000 == 0) return std::to_string(d.count() / 1000) + "s";
  return std::to_string(d.count()) + "ms";
}

bool isBeastHttpError(const error_code& ec) {
  return ec.category() == bhttp::make_error_code(bhttp::error::end_of_stream).category();
}

constexpr auto kAwaitResult = asio::as_tuple(asio::use_awaitable);

using Parser = bhttp::response_parser<bhttp::string_body>;

bool isInterim(unsigned status) { return status / 100 == 1 && status != 101; }

// One reply as its bytes come: the interim replies before it (100
// Continue, 103 Early Hints) skipped, then its head and its body. 101
// Switching Protocols is taken as the reply, and ends HTTP on the
// connection. Made once the reply's first bytes are there.
class ReplyParser {
 public:
  explicit ReplyParser(const Limits& limits) : limits_(limits) { next(); }

  // Hands the parser what bytes holds, and takes what it used from it.
  error_code Take(beast::flat_buffer& bytes) {
    for (;;) {
      error_code ec = put(bytes);
      if (ec || body_ || !parser_->is_header_done()) return ec;
      if (isInterim(parser_->get().result_int())) {
        next();
        continue;
      }
      parser_->eager(true);
      body_ = true;
    }
  }

  bool Done() const { return body_ && parser_->is_done(); }
  // Whether the message under way has had a byte.
  bool Started() const { return parser_->got_some(); }

  // The end of the connection: it ends a body framed by it; anything else
  // was cut short.
  error_code End() {
    error_code ec;
    parser_->put_eof(ec);
    if (!ec && !Done()) ec = bhttp::error::partial_message;
    return ec;
  }

  // Hands the reply over, once Done(): its status and body. Whether the
  // connection may carry another request: the parser's keep_alive, not the
  // message's, as it also knows that a body framed by the end of the
  // connection has used the connection up.
  bool Deliver(Response& out) {
    const bool keep =
        parser_->keep_alive() && parser_->get().result() != bhttp::status::switching_protocols;
    auto message = parser_->release();
    out.status = message.result_int();
    out.body = std::move(message.body());
    return keep;
  }

 private:
  void next() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(
        std::min<std::size_t>(limits_.max_bytes, std::numeric_limits<std::uint32_t>::max())));
    parser_->body_limit(static_cast<std::uint64_t>(limits_.max_bytes));
  }

  // As far as the bytes go in the part under way: the head, or the body.
  error_code put(beast::flat_buffer& bytes) {
    while (bytes.size() > 0 && !(body_ ? parser_->is_done() : parser_->is_header_done())) {
      error_code ec;
      bytes.consume(parser_->put(bytes.data(), ec));
      if (ec == bhttp::error::need_more) return {};
      if (ec) return ec;
    }
    return {};
  }

  const Limits& limits_;
  std::optional<Parser> parser_;
  bool body_ = false;
};

asio::awaitable<void> pause(std::chrono::milliseconds length) {
  asio::steady_timer wait(co_await asio::this_coro::executor, length);
  co_await wait.async_wait(kAwaitResult);
}

}  // namespace

std::string statusText(unsigned status) {
  const auto known = bhttp::int_to_status(status);
  if (known == bhttp::status::unknown) return std::to_string(status);
  const auto reason = bhttp::obsolete_reason(known);
  return std::to_string(status) + " " + std::string(reason.data(), reason.size());
}

bool endOfStream(const error_code& ec) {
  return ec == bhttp::error::end_of_stream || ec == asio::error::eof;
}

bool closedByPeer(const error_code& ec) {
  return endOfStream(ec) || ec == asio::error::connection_reset || ec == asio::error::broken_pipe ||
         ec == asio::error::connection_aborted;
}

std::string describe(const Outcome& outcome, const Limits& limits) {
  if (!outcome.cause.empty()) return outcome.cause;
  const error_code& ec = outcome.ec;
  if (ec == beast::error::timeout) return "timed out after " + durationText(limits.timeout);
  if (endOfStream(ec)) return "connection closed before the reply";
  if (ec == bhttp::error::partial_message) return "connection closed before the end of the reply";
  if (ec == bhttp::error::header_limit) {
    return "reply headers larger than " + std::to_string(limits.max_bytes) + " bytes";
  }
  if (ec == bhttp::error::body_limit) {
    return "reply body larger than " + std::to_string(limits.max_bytes) + " bytes";
  }
  if (isBeastHttpError(ec)) return "malformed reply: " + brisko::SystemReason(ec);
  return brisko::SystemReason(ec);
}

std::string redacted(std::string_view target) {
  std::string shown(target);
  auto query = shown.find('?');
  if (query == std::string::npos) return shown;
  // Each "key=" that starts a field of the query, up to the next "&" or "#".
  for (auto at = shown.find("key=", query); at != std::string::npos;
       at = shown.find("key=", at + 1)) {
    char before = shown[at - 1];
    if (before != '?' && before != '&') continue;
    auto value = at + 4;
    auto end = std::min(shown.find_first_of("&#", value), shown.size());
    shown.replace(value, end - value, "REDACTED");
  }
  return shown;
}

std::string quotedUrl(const std::string& url) { return text::Quote(url); }

asio::awaitable<Error> FailAtOnce(Error err) { co_return err; }

namespace {

// Connects tcp to the first of endpoints that takes the connection.
asio::awaitable<error_code> connectToAny(stream::TimedSocket& socket,
                                         const std::vector<tcp::endpoint>& endpoints) {
  auto [ec, endpoint] = co_await asio::async_connect(socket.socket(), endpoints, kAwaitResult);
  co_return ec;
}

// A host name looked up, and connected to.
asio::awaitable<error_code> connectByName(stream::TimedSocket& socket, const UnitAddress& address,
                                          Clock::time_point deadline, Outcome& failed) {
  Lookup lookup = co_await lookUp(address.host, address.port, deadline);
  if (lookup.timedOut) {
    failed = timedOut();
    co_return error_code();
  }
  if (!lookup.cause.empty()) {
    failed = failure(lookup.cause);
    co_return error_code();
  }
  co_return co_await connectToAny(socket, lookup.endpoints);
}

}  // namespace

Exchange::Exchange(std::unique_ptr<Link> link, std::string_view scheme, std::uint16_t defaultPort,
                   std::string address, Limits limits, Retries retries, std::vector<Header> headers)
    : link_(std::move(link)),
      scheme_(scheme),
      address_(std::move(address)),
      limits_(limits),
      retries_(std::move(retries)),
      headers_(std::move(headers)) {
  addressFault_ = parseAddress(address_, defaultPort, base_);
}

Exchange::~Exchange() = default;

asio::awaitable<Error> Exchange::Perform(Request request, Response& out) {
  try {
    if (Error refused = refusedAtOnce(request)) co_return refused;
    const std::string target = requestTarget(base_, request.target);
    Tries tries{Clock::now() + limits_.timeout, link_->connection() != nullptr};
    for (;;) {
      Outcome outcome = co_await exchange(request, target, tries.deadline, out);
      switch (afterTry(outcome, tries)) {
        case Next::kDone:
          co_return Error();
        case Next::kFail:
          co_return Failed(request.method, request.target, describe(outcome, limits_));
        case Next::kAgain:
          break;
        case Next::kPause:
          co_await pauseBeforeRetry(request, outcome, tries);
          break;
      }
    }
  } catch (const std::exception& e) {
    Close();
    co_return Failed(request.method, request.target, text::LowerCase(e.what()));
  } catch (...) {
    Close();
    co_return Failed(request.method, request.target, "unknown failure");
  }
}

Error Exchange::refusedAtOnce(const Request& request) const {
  if (addressFault_) return Failed(request.method, request.target, *addressFault_);
  if (auto bad = badCharacter(request.target)) return Failed(request.method, request.target, *bad);
  return Error();
}

// Each try has a time limit of its own. A kept connection that turns out
// to be closed is replaced at once, within the same limit. Units drop
// connections under bursts and refuse them while they recover: a refused
// try is tried again after each pause; a timeout has used its try's whole
// time and is not.
Exchange::Next Exchange::afterTry(Outcome& outcome, Tries& tries) {
  if (!outcome.failed()) return Next::kDone;
  if (outcome.refused && tries.reused && Clock::now() < tries.deadline) {
    Close();
    tries.reused = false;
    return Next::kAgain;
  }
  // Said in the link's words, and never tried again.
  if (std::string why = link_->fault(); !why.empty()) outcome = failure(std::move(why));
  Close();
  tries.reused = false;
  if (!outcome.refused || tries.retries == retries_.pauses.size()) return Next::kFail;
  return Next::kPause;
}

asio::awaitable<void> Exchange::pauseBeforeRetry(const Request& request, const Outcome& outcome,
                                                 Tries& tries) {
  const std::chrono::milliseconds wait = retries_.pauses[tries.retries++];
  if (retries_.onRetry) {
    retries_.onRetry(Failed(request.method, request.target, describe(outcome, limits_)), wait);
  }
  co_await pause(wait);
  tries.deadline = Clock::now() + limits_.timeout;
}

Error Exchange::Failed(std::string_view method, std::string_view target,
                       std::string_view cause) const {
  std::string url = std::string(scheme_) + "://" + address_ + redacted(target);
  return Error::Naming(std::string(method) + " " + quotedUrl(url) + ": " + std::string(cause));
}

void Exchange::Close() {
  if (link_->connection() != nullptr) link_->close();
}

asio::awaitable<Outcome> Exchange::exchange(const Request& request, const std::string& target,
                                            Clock::time_point deadline, Response& out) {
  Outcome step;
  if (link_->connection() == nullptr) {
    step = co_await connect(deadline);
    if (step.failed()) co_return step;
  }
  link_->connection()->Lowest().expires_at(deadline);
  step = co_await writeRequest(request, target);
  if (step.failed()) co_return step;

  // Every byte read counts against the reply's bound, whatever the parser
  // makes of it: framing that it consumes and drops (chunk sizes,
  // extensions, trailers, interim replies) costs as much as the body it
  // keeps.
  beast::flat_buffer bytes;
  std::unique_ptr<ReplyParser> reply;
  std::size_t left = limits_.max_reply_bytes;
  std::size_t readSize = kFirstReadSize;
  for (;;) {
    if (bytes.size() > 0) {
      if (!reply) reply = std::make_unique<ReplyParser>(limits_);
      if (error_code ec = reply->Take(bytes)) co_return Outcome{ec, {}, false};
      if (reply->Done()) break;
    }
    // What the parser took is no longer held while the rest is awaited.
    if (bytes.size() == 0) bytes.shrink_to_fit();
    if (left == 0) {
      co_return failure("reply larger than " + std::to_string(limits_.max_reply_bytes) + " bytes");
    }
    // A peer that always has bytes ready never lets a read wait for the
    // connection's deadline: it is checked here as well.
    if (Clock::now() >= deadline) co_return timedOut();

    const bool nothingYet = left == limits_.max_reply_bytes;
    stream::Transferred read =
        co_await link_->connection()->ReadInto(bytes, std::min(readSize, left));
    left -= read.bytes;
    if (read.bytes == readSize) readSize = std::min(2 * readSize, kLargestReadSize);
    error_code ec = read.ec;
    if ((endOfStream(ec) || link_->truncated(ec)) && reply && reply->Started()) {
      // A body framed by the end of the connection ends here.
      ec = reply->End();
      if (!ec) break;
    }
    // A TLS peer that closes without its close_notify has closed all the
    // same: said as the plain transport says it.
    if (link_->truncated(ec)) ec = bhttp::error::end_of_stream;
    if (ec) co_return Outcome{ec, {}, nothingYet && closedByPeer(ec)};
  }

  // Bytes after the reply mean the framing is not what it seemed: start
  // over.
  if (!reply->Deliver(out) || bytes.size() != 0) Close();
  co_return Outcome{};
}

// The TCP connection, looked up first where the address is a name, and the
// link made over it: in a frame of its own, which a request that reuses
// its connection never makes.
asio::awaitable<Outcome> Exchange::connect(Clock::time_point deadline) {
  if (Outcome unusable = link_->unusable(); unusable.failed()) co_return unusable;
  stream::TimedSocket socket(co_await asio::this_coro::executor);
  socket.expires_at(deadline);
  error_code ec;
  {
    stream::TimedSocket::Operation operation(socket);
    if (operation.TooLate()) co_return timedOut();
    // A unit's address is a literal as a rule: no lookup, and no list of one.
    if (base_.literal) {
      std::tie(ec) = co_await socket.socket().async_connect(
          tcp::endpoint(*base_.literal, base_.port), kAwaitResult);
    } else {
      Outcome failed;
      ec = co_await connectByName(socket, base_, deadline, failed);
      if (failed.failed()) co_return failed;
    }
    ec = operation.Ended(ec);
  }
  if (ec) co_return Outcome{ec, {}, ec == asio::error::connection_refused || closedByPeer(ec)};
  co_return co_await link_->open(std::move(socket), deadline);
}

// The request's bytes, one write of them (over TLS, one record), and
// nothing of them kept for the reply.
asio::awaitable<Outcome> Exchange::writeRequest(const Request& request, const std::string& target) {
  std::string bytes = serializedRequest(request, target);
  auto [ec, written] = co_await link_->connection()->Write(asio::buffer(bytes));
  if (ec) co_return Outcome{ec, {}, closedByPeer(ec) || link_->truncated(ec)};
  co_return Outcome{};
}

std::string Exchange::serializedRequest(const Request& request, const std::string& target) const {
  bhttp::request<bhttp::string_body> message{request.verb, target, 11};
  message.set(bhttp::field::host, base_.authority);
  for (const Header& header : headers_) message.set(header.name, header.value);
  if (request.verb == bhttp::verb::post) {
    message.set(bhttp::field::content_type,
                beast::string_view(request.contentType.data(), request.contentType.size()));
    message.body().assign(request.body);
    message.prepare_payload();
  }
  return stream::Serialized(message);
}

}  // namespace daikin::http::detail
