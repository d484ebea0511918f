// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include "api/http.hpp"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "pkg/text/quote.hpp"

namespace daikin::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;
using beast::error_code;
using Clock = std::chrono::steady_clock;

// The unit's address as every request needs it, read once.
struct Base {
  std::string authority;  // the Host header
  std::string host;       // without brackets
  std::uint16_t port = 80;
  std::optional<asio::ip::address> literal;  // when host is an IP literal
  std::string path;  // what follows the authority in the address; leads every target
};

// One request as the caller asked for it.
struct Request {
  bhttp::verb verb;
  std::string_view method;  // as failures name it: "Get", "Post"
  std::string_view target;
  std::string_view contentType;  // with a body only
  std::string_view body;
};

using Parser = bhttp::response_parser<bhttp::string_body>;

// What one read from the connection asks for at most.
constexpr std::size_t kReadSize = 64 * 1024;

// The bytes of one reply read so far and not yet parsed, and how many more
// the reply may take from the connection.
struct ReplyBytes {
  beast::flat_buffer buffer;
  std::size_t left = 0;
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
  // Ended before a byte of the reply came, in a way that a kept connection
  // the peer has closed meanwhile ends: worth one try on a fresh connection.
  bool stale = false;

  bool failed() const { return ec.failed() || !cause.empty(); }
};

Outcome failure(std::string cause) { return {{}, std::move(cause), false}; }

std::string lowerCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string durationText(std::chrono::milliseconds d) {
  if (d.count() % 1000 == 0) return std::to_string(d.count() / 1000) + "s";
  return std::to_string(d.count()) + "ms";
}

// Blanks and control bytes would break the request line or the Host header.
std::optional<std::string> badCharacter(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) {
      return "invalid character " + text::QuoteChar(c) + " in URL";
    }
  }
  return std::nullopt;
}

// Splits "host", "host:port", "[v6]" or "[v6]:port" into base.host and
// base.port. Returns the cause when it cannot be requested.
std::optional<std::string> parseAuthority(std::string_view authority, Base& base) {
  std::string_view port;
  if (authority.starts_with('[')) {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return std::string("missing ']' in host");
    base.host = authority.substr(1, close - 1);
    auto after = authority.substr(close + 1);
    if (!after.empty() && !after.starts_with(':')) {
      return "invalid port " + text::Quote(after) + " after host";
    }
    port = after.empty() ? after : after.substr(1);
  } else {
    auto colon = authority.rfind(':');
    base.host = authority.substr(0, colon);
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    if (base.host.find(':') != std::string::npos) {
      return std::string("IPv6 address without brackets in host");
    }
  }
  if (base.host.empty()) return std::string("missing host in URL");
  if (!port.empty()) {  // "host:" is port 80 too
    unsigned value = 0;
    auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (ec != std::errc() || ptr != port.data() + port.size() || value > 65535) {
      return "invalid port " + text::Quote(":" + std::string(port)) + " after host";
    }
    base.port = static_cast<std::uint16_t>(value);
  }
  error_code ec;
  auto literal = asio::ip::make_address(base.host, ec);
  if (!ec) base.literal = literal;
  return std::nullopt;
}

// Splits the address the way a URL parser splits "http://" + address: the
// authority ends at the first "/", "?" or "#". Returns the cause when no
// request can be made to it.
std::optional<std::string> parseAddress(std::string_view address, Base& base) {
  if (auto cause = badCharacter(address)) return cause;
  auto end = std::min(address.find_first_of("/?#"), address.size());
  base.authority = address.substr(0, end);
  base.path = address.substr(end);
  return parseAuthority(base.authority, base);
}

// The path and query that go on the request line: the address's own path,
// then the target, without a fragment.
std::string requestTarget(const Base& base, std::string_view target) {
  std::string joined = base.path + std::string(target);
  joined.resize(std::min(joined.find('#'), joined.size()));
  if (!joined.starts_with('/')) joined.insert(0, "/");
  return joined;
}

// The system's reason for a failed lookup, in the words the tool prints.
std::string lookupCause(int status, int saved_errno) {
  switch (status) {
    case EAI_NONAME:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
      return "no such host";
    case EAI_SYSTEM:
      return lowerCase(std::strerror(saved_errno));
    default:
      return lowerCase(gai_strerror(status));
  }
}

// A name lookup that runs on a thread of its own, so that the request can
// give up on it at its deadline: getaddrinfo cannot be interrupted, and the
// thread finishes on its own later.
struct Lookup {
  std::mutex mu;
  std::condition_variable finished;
  bool done = false;
  int status = 0;
  int saved_errno = 0;
  std::vector<tcp::endpoint> endpoints;
};

void runLookup(const std::shared_ptr<Lookup>& lookup, const std::string& host,
               const std::string& port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  int status = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  int saved_errno = errno;
  std::vector<tcp::endpoint> endpoints;
  for (addrinfo* p = found; status == 0 && p != nullptr; p = p->ai_next) {
    tcp::endpoint endpoint;
    if (p->ai_addrlen > endpoint.capacity()) continue;
    std::memcpy(endpoint.data(), p->ai_addr, p->ai_addrlen);
    endpoint.resize(p->ai_addrlen);
    endpoints.push_back(endpoint);
  }
  if (found != nullptr) freeaddrinfo(found);
  std::lock_guard lock(lookup->mu);
  lookup->status = status;
  lookup->saved_errno = saved_errno;
  lookup->endpoints = std::move(endpoints);
  lookup->done = true;
  lookup->finished.notify_all();
}

Outcome resolve(const Base& base, Clock::time_point deadline, std::vector<tcp::endpoint>& out) {
  if (base.literal) {
    out = {tcp::endpoint(*base.literal, base.port)};
    return {};
  }
  auto lookup = std::make_shared<Lookup>();
  std::thread([lookup, host = base.host, port = std::to_string(base.port)] {
    try {
      runLookup(lookup, host, port);
    } catch (...) {
      std::lock_guard lock(lookup->mu);
      lookup->status = EAI_MEMORY;
      lookup->done = true;
      lookup->finished.notify_all();
    }
  }).detach();

  std::unique_lock lock(lookup->mu);
  if (!lookup->finished.wait_until(lock, deadline, [&] { return lookup->done; })) {
    return {beast::error::timeout, {}, false};
  }
  if (lookup->status != 0) return failure(lookupCause(lookup->status, lookup->saved_errno));
  if (lookup->endpoints.empty()) return failure("no such host");
  out = std::move(lookup->endpoints);
  return {};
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
  Base base;
  std::optional<std::string> addressFault;  // why no request can go to the address
  std::optional<asio::io_context> io;       // made on first use
  std::optional<beast::tcp_stream> stream;  // the kept connection, if any

  Impl(std::string a, Limits l) : address(std::move(a)), limits(l) {
    addressFault = parseAddress(address, base);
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

  Error perform(const Request& request, Response& out);
  Error send(const Request& request, Response& out);
  Outcome exchange(const Request& request, const std::string& target, Clock::time_point deadline,
                   Response& out);
  Outcome readReply(Clock::time_point deadline, Response& out);
  template <class Done>
  Outcome readUntil(Parser& parser, ReplyBytes& bytes, Clock::time_point deadline, Done done);
  Outcome open(Clock::time_point deadline);
  void close();

  // Starts one asynchronous operation and runs it to its end; the stream's
  // deadline guarantees that end.
  template <typename Start>
  error_code run(Start&& start) {
    error_code result = asio::error::operation_aborted;
    std::forward<Start>(start)([&result](error_code ec, auto&&...) { result = ec; });
    io->restart();
    io->run();
    return result;
  }
};

// Nothing thrown inside (allocation, Asio) leaves the connection.
Error Connection::Impl::perform(const Request& request, Response& out) {
  try {
    return send(request, out);
  } catch (const std::exception& e) {
    close();
    return failed(request, lowerCase(e.what()));
  } catch (...) {
    close();
    return failed(request, "unknown failure");
  }
}

Error Connection::Impl::send(const Request& request, Response& out) {
  if (addressFault) return failed(request, *addressFault);
  if (auto cause = badCharacter(request.target)) return failed(request, *cause);
  const std::string target = requestTarget(base, request.target);
  if (!io) io.emplace(1);

  auto deadline = Clock::now() + limits.timeout;
  bool reused = stream.has_value();
  Outcome outcome = exchange(request, target, deadline, out);
  if (outcome.failed() && outcome.stale && reused && Clock::now() < deadline) {
    close();
    outcome = exchange(request, target, deadline, out);
  }
  if (outcome.failed()) {
    close();
    return failed(request, describe(outcome, limits));
  }
  return {};
}

Outcome Connection::Impl::exchange(const Request& request, const std::string& target,
                                   Clock::time_point deadline, Response& out) {
  if (!stream) {
    if (Outcome opened = open(deadline); opened.failed()) return opened;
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
  if (error_code ec = run([&](auto handler) { bhttp::async_write(*stream, message, handler); })) {
    return {ec, {}, ec != beast::error::timeout};
  }

  return readReply(deadline, out);
}

// Interim replies (100 Continue, 103 Early Hints) may come before the reply
// and are skipped; 101 Switching Protocols is taken as the reply, and ends
// HTTP on the connection.
Outcome Connection::Impl::readReply(Clock::time_point deadline, Response& out) {
  ReplyBytes bytes{{}, limits.max_reply_bytes};
  std::optional<Parser> parser;
  do {
    parser.emplace();
    parser->header_limit(static_cast<std::uint32_t>(
        std::min<std::size_t>(limits.max_bytes, std::numeric_limits<std::uint32_t>::max())));
    parser->body_limit(static_cast<std::uint64_t>(limits.max_bytes));
    auto headerDone = [](const Parser& p) { return p.is_header_done(); };
    if (Outcome read = readUntil(*parser, bytes, deadline, headerDone); read.failed()) return read;
  } while (isInterim(parser->get().result_int()));
  parser->eager(true);
  auto messageDone = [](const Parser& p) { return p.is_done(); };
  if (Outcome read = readUntil(*parser, bytes, deadline, messageDone); read.failed()) return read;

  // The parser's keep_alive, not the message's: it also knows that a body
  // framed by the end of the connection has used the connection up.
  bool keep = parser->keep_alive() && parser->get().result() != bhttp::status::switching_protocols;
  auto reply = parser->release();
  out.status = reply.result_int();
  out.body = std::move(reply.body());
  // Bytes after the reply mean the framing is not what it seemed: start over.
  if (!keep || bytes.buffer.size() != 0) close();
  return {};
}

// Hands the parser what the buffer holds, and reads more, until done(parser).
// Every byte read counts against the reply's bound, whatever the parser
// makes of it: framing that it consumes and drops (chunk sizes, extensions,
// trailers, interim replies) costs as much as the body it keeps.
template <class Done>
Outcome Connection::Impl::readUntil(Parser& parser, ReplyBytes& bytes, Clock::time_point deadline,
                                    Done done) {
  for (;;) {
    while (!done(parser) && bytes.buffer.size() > 0) {
      error_code ec;
      bytes.buffer.consume(parser.put(bytes.buffer.data(), ec));
      if (ec == bhttp::error::need_more) break;
      if (ec) return {ec, {}, false};
    }
    if (done(parser)) return {};
    if (bytes.left == 0) {
      return failure("reply larger than " + std::to_string(limits.max_reply_bytes) + " bytes");
    }

    const bool nothingYet = bytes.left == limits.max_reply_bytes;
    std::size_t got = 0;
    stream->expires_at(deadline);
    error_code ec = run([&](auto handler) {
      stream->async_read_some(bytes.buffer.prepare(std::min(kReadSize, bytes.left)),
                              [handler, &got](error_code e, std::size_t n) mutable {
                                got = n;
                                handler(e);
                              });
    });
    bytes.buffer.commit(got);
    bytes.left -= got;
    if (ec == asio::error::eof && parser.got_some()) {
      // A body framed by the end of the connection ends here; anything else
      // was cut short.
      parser.put_eof(ec);
      if (!ec && !done(parser)) ec = bhttp::error::partial_message;
    }
    if (ec) return {ec, {}, nothingYet && closedByPeer(ec)};
  }
}

Outcome Connection::Impl::open(Clock::time_point deadline) {
  std::vector<tcp::endpoint> endpoints;
  if (Outcome resolved = resolve(base, deadline, endpoints); resolved.failed()) return resolved;
  stream.emplace(*io);
  stream->expires_at(deadline);
  if (error_code ec = run([&](auto handler) { stream->async_connect(endpoints, handler); })) {
    stream.reset();
    return {ec, {}, false};
  }
  return {};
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

Connection::Connection(std::string address, Limits limits)
    : impl_(std::make_unique<Impl>(std::move(address), limits)) {}

Connection::~Connection() { Close(); }

Connection::Connection(Connection&&) noexcept = default;

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    Close();
    impl_ = std::move(other.impl_);
  }
  return *this;
}

Error Connection::Get(std::string_view target, Response& out) {
  if (!impl_) return Error::New("Get on a moved-from HTTP connection");
  return impl_->perform({bhttp::verb::get, "Get", target, {}, {}}, out);
}

Error Connection::Post(std::string_view target, std::string_view contentType, std::string_view body,
                       Response& out) {
  if (!impl_) return Error::New("Post on a moved-from HTTP connection");
  return impl_->perform({bhttp::verb::post, "Post", target, contentType, body}, out);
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
