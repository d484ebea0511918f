#include "api/http/exchange.hpp"

#include <boost/asio/as_tuple.hpp>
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

// The bytes of one reply read so far and not yet parsed, and how many more
// the reply may take from the connection.
struct ReplyBytes {
  beast::flat_buffer buffer;
  std::size_t left = 0;
  std::size_t readSize = kFirstReadSize;
};

bool isInterim(unsigned status) { return status / 100 == 1 && status != 101; }
bool headerDone(const Parser& parser) { return parser.is_header_done(); }
bool messageDone(const Parser& parser) { return parser.is_done(); }

// Hands the parser what the buffer holds, and reads more from the link's
// connection, until done(parser). Every byte read counts against the
// reply's bound, whatever the parser makes of it: framing that it consumes
// and drops (chunk sizes, extensions, trailers, interim replies) costs as
// much as the body it keeps.
asio::awaitable<Outcome> readUntil(Link& link, Parser& parser, ReplyBytes& bytes,
                                   const Limits& limits, Clock::time_point deadline,
                                   bool (*done)(const Parser&)) {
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
    stream::ByteStream& connection = *link.connection();
    connection.Lowest().expires_at(deadline);
    auto [ec, got] =
        co_await connection.ReadSome(bytes.buffer.prepare(std::min(bytes.readSize, bytes.left)));
    bytes.buffer.commit(got);
    bytes.left -= got;
    if (got == bytes.readSize) bytes.readSize = std::min(2 * bytes.readSize, kLargestReadSize);
    if ((endOfStream(ec) || link.truncated(ec)) && parser.got_some()) {
      // A body framed by the end of the connection ends here; anything
      // else was cut short.
      ec = {};
      parser.put_eof(ec);
      if (!ec && !done(parser)) ec = bhttp::error::partial_message;
    }
    // A TLS peer that closes without its close_notify has closed all the
    // same: said as the plain transport says it.
    if (link.truncated(ec)) ec = bhttp::error::end_of_stream;
    if (ec) co_return Outcome{ec, {}, nothingYet && closedByPeer(ec)};
  }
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

asio::awaitable<Outcome> connectTcp(beast::tcp_stream& stream, const UnitAddress& address,
                                    Clock::time_point deadline) {
  std::vector<tcp::endpoint> endpoints;
  if (address.literal) {
    endpoints = {tcp::endpoint(*address.literal, address.port)};
  } else {
    Lookup lookup = co_await lookUp(address.host, address.port, deadline);
    if (lookup.timedOut) co_return timedOut();
    if (!lookup.cause.empty()) co_return failure(lookup.cause);
    endpoints = std::move(lookup.endpoints);
  }
  stream.expires_at(deadline);
  auto [ec, endpoint] =
      co_await stream.async_connect(endpoints, asio::as_tuple(asio::use_awaitable));
  if (ec) co_return Outcome{ec, {}, ec == asio::error::connection_refused || closedByPeer(ec)};
  co_return Outcome{};
}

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

Error Exchange::Failed(std::string_view method, std::string_view target,
                       std::string_view cause) const {
  std::string url = std::string(scheme_) + "://" + address_ + redacted(target);
  return Error::Naming(std::string(method) + " " + quotedUrl(url) + ": " + std::string(cause));
}

void Exchange::Close() {
  if (link_->connection() != nullptr) link_->close();
}

asio::awaitable<Error> Exchange::send(const Request& request, Response& out) {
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
    asio::steady_timer wait(co_await asio::this_coro::executor, pause);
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
asio::awaitable<Outcome> Exchange::tryOnce(const Request& request, const std::string& target,
                                           Response& out) {
  auto deadline = Clock::now() + limits_.timeout;
  bool reused = link_->connection() != nullptr;
  Outcome outcome = co_await exchange(request, target, deadline, out);
  if (outcome.failed() && outcome.refused && reused && Clock::now() < deadline) {
    Close();
    outcome = co_await exchange(request, target, deadline, out);
  }
  if (outcome.failed()) {
    // Said in the link's words, and never tried again.
    if (std::string why = link_->fault(); !why.empty()) outcome = failure(std::move(why));
    Close();
  }
  co_return outcome;
}

asio::awaitable<Outcome> Exchange::exchange(const Request& request, const std::string& target,
                                            Clock::time_point deadline, Response& out) {
  if (link_->connection() == nullptr) {
    if (Outcome opened = co_await link_->open(base_, deadline); opened.failed()) {
      co_return opened;
    }
  }

  bhttp::request<bhttp::string_body> message{request.verb, target, 11};
  message.set(bhttp::field::host, base_.authority);
  for (const Header& header : headers_) message.set(header.name, header.value);
  if (request.verb == bhttp::verb::post) {
    message.set(bhttp::field::content_type,
                beast::string_view(request.contentType.data(), request.contentType.size()));
    message.body().assign(request.body);
    message.prepare_payload();
  }
  // One write of the whole request: over TLS, one record.
  const std::string bytes = stream::Serialized(message);
  stream::ByteStream& connection = *link_->connection();
  connection.Lowest().expires_at(deadline);
  auto [ec, written] = co_await connection.Write(asio::buffer(bytes));
  if (ec) co_return Outcome{ec, {}, closedByPeer(ec) || link_->truncated(ec)};

  co_return co_await readReply(deadline, out);
}

// Interim replies (100 Continue, 103 Early Hints) may come before the
// reply and are skipped; 101 Switching Protocols is taken as the reply,
// and ends HTTP on the connection.
asio::awaitable<Outcome> Exchange::readReply(Clock::time_point deadline, Response& out) {
  ReplyBytes bytes{{}, limits_.max_reply_bytes};
  std::optional<Parser> parser;
  do {
    parser.emplace();
    parser->header_limit(static_cast<std::uint32_t>(
        std::min<std::size_t>(limits_.max_bytes, std::numeric_limits<std::uint32_t>::max())));
    parser->body_limit(static_cast<std::uint64_t>(limits_.max_bytes));
    if (Outcome read = co_await readUntil(*link_, *parser, bytes, limits_, deadline, headerDone);
        read.failed()) {
      co_return read;
    }
  } while (isInterim(parser->get().result_int()));
  parser->eager(true);
  if (Outcome read = co_await readUntil(*link_, *parser, bytes, limits_, deadline, messageDone);
      read.failed()) {
    co_return read;
  }

  // The parser's keep_alive, not the message's: it also knows that a body
  // framed by the end of the connection has used the connection up.
  bool keep = parser->keep_alive() && parser->get().result() != bhttp::status::switching_protocols;
  auto reply = parser->release();
  out.status = reply.result_int();
  out.body = std::move(reply.body());
  // Bytes after the reply mean the framing is not what it seemed: start
  // over.
  if (!keep || bytes.buffer.size() != 0) Close();
  co_return Outcome{};
}

}  // namespace daikin::http::detail
