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
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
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

// The parts of "http://" + address + target that a request needs.
struct Url {
  std::string authority;  // the Host header
  std::string host;       // without brackets
  std::uint16_t port = 80;
  std::string target;  // path and query, fragment dropped
};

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

// Splits "host", "host:port", "[v6]" or "[v6]:port" into url.host and
// url.port. Returns the cause when it cannot be requested.
std::optional<std::string> parseAuthority(std::string_view authority, Url& url) {
  std::string_view port;
  if (authority.starts_with('[')) {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return std::string("missing ']' in host");
    url.host = authority.substr(1, close - 1);
    auto after = authority.substr(close + 1);
    if (!after.empty() && !after.starts_with(':')) {
      return "invalid port " + text::Quote(after) + " after host";
    }
    port = after.empty() ? after : after.substr(1);
  } else {
    auto colon = authority.rfind(':');
    url.host = authority.substr(0, colon);
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    if (url.host.find(':') != std::string::npos) {
      return std::string("IPv6 address without brackets in host");
    }
  }
  if (url.host.empty()) return std::string("missing host in URL");
  if (port.empty()) return std::nullopt;  // "host:" is port 80 too
  unsigned value = 0;
  auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (ec != std::errc() || ptr != port.data() + port.size() || value > 65535) {
    return "invalid port " + text::Quote(":" + std::string(port)) + " after host";
  }
  url.port = static_cast<std::uint16_t>(value);
  return std::nullopt;
}

// Splits the joined URL the way a URL parser would: the authority ends at the
// first "/", "?" or "#". Returns the cause when the URL cannot be requested.
std::optional<std::string> parseUrl(std::string_view address, std::string_view target, Url& url) {
  std::string joined = std::string(address) + std::string(target);
  for (char c : joined) {
    // Blanks and control bytes would break the request line or the Host header.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) {
      return "invalid character " + text::QuoteChar(c) + " in URL";
    }
  }
  auto end = std::min(joined.find_first_of("/?#"), joined.size());
  url.authority = joined.substr(0, end);
  url.target = joined.substr(end);
  url.target = url.target.substr(0, url.target.find('#'));
  if (!url.target.starts_with('/')) url.target.insert(0, "/");
  return parseAuthority(url.authority, url);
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

Outcome resolve(const Url& url, Clock::time_point deadline, std::vector<tcp::endpoint>& out) {
  error_code ec;
  auto literal = asio::ip::make_address(url.host, ec);
  if (!ec) {
    out = {tcp::endpoint(literal, url.port)};
    return {};
  }
  auto lookup = std::make_shared<Lookup>();
  std::thread([lookup, host = url.host, port = std::to_string(url.port)] {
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
  if (ec == bhttp::error::header_limit || ec == bhttp::error::buffer_overflow) {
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
  std::optional<asio::io_context> io;       // made on first use
  std::optional<beast::tcp_stream> stream;  // the kept connection, if any

  Impl(std::string a, Limits l) : address(std::move(a)), limits(l) {}

  Error get(std::string_view target, Response& out);
  Outcome exchange(const Url& url, Clock::time_point deadline, Response& out);
  Outcome open(const Url& url, Clock::time_point deadline);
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

Error Connection::Impl::get(std::string_view target, Response& out) {
  std::string url_text = "http://" + address + std::string(target);
  auto failed = [&](const Outcome& outcome) {
    close();
    return Error::New("Get " + text::Quote(url_text) + ": " + describe(outcome, limits));
  };
  Url url;
  if (auto cause = parseUrl(address, target, url)) return failed(failure(*cause));
  if (!io) io.emplace(1);

  auto deadline = Clock::now() + limits.timeout;
  bool reused = stream.has_value();
  Outcome outcome = exchange(url, deadline, out);
  if (outcome.failed() && outcome.stale && reused && Clock::now() < deadline) {
    close();
    outcome = exchange(url, deadline, out);
  }
  if (outcome.failed()) return failed(outcome);
  return {};
}

Outcome Connection::Impl::exchange(const Url& url, Clock::time_point deadline, Response& out) {
  if (!stream) {
    if (Outcome opened = open(url, deadline); opened.failed()) return opened;
  }

  bhttp::request<bhttp::empty_body> request{bhttp::verb::get, url.target, 11};
  request.set(bhttp::field::host, url.authority);
  stream->expires_at(deadline);
  if (error_code ec = run([&](auto handler) { bhttp::async_write(*stream, request, handler); })) {
    return {ec, {}, ec != beast::error::timeout};
  }

  bhttp::response_parser<bhttp::string_body> parser;
  parser.header_limit(static_cast<std::uint32_t>(
      std::min<std::size_t>(limits.max_bytes, std::numeric_limits<std::uint32_t>::max())));
  parser.body_limit(static_cast<std::uint64_t>(limits.max_bytes));
  beast::flat_buffer buffer;
  stream->expires_at(deadline);
  if (error_code ec =
          run([&](auto handler) { bhttp::async_read_header(*stream, buffer, parser, handler); })) {
    return {ec, {}, !parser.got_some() && buffer.size() == 0 && closedByPeer(ec)};
  }
  // Checked here: the parser loses its own Content-Length check when body
  // bytes follow the header in the same read, and then reads any length.
  if (auto length = parser.content_length(); length && *length > limits.max_bytes) {
    return {bhttp::error::body_limit, {}, false};
  }
  if (!parser.is_done()) {
    stream->expires_at(deadline);
    if (error_code ec =
            run([&](auto handler) { bhttp::async_read(*stream, buffer, parser, handler); })) {
      return {ec, {}, false};
    }
  }

  // The parser's keep_alive, not the message's: it also knows that a body
  // framed by the end of the connection has used the connection up.
  bool keep = parser.keep_alive();
  auto reply = parser.release();
  out.status = reply.result_int();
  out.body = std::move(reply.body());
  // Bytes after the reply mean the framing is not what it seemed: start over.
  if (!keep || buffer.size() != 0) close();
  return {};
}

Outcome Connection::Impl::open(const Url& url, Clock::time_point deadline) {
  std::vector<tcp::endpoint> endpoints;
  if (Outcome resolved = resolve(url, deadline, endpoints); resolved.failed()) return resolved;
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
  try {
    return impl_->get(target, out);
  } catch (const std::exception& e) {
    impl_->close();
    return Error::New("Get " + text::Quote("http://" + impl_->address + std::string(target)) +
                      ": " + lowerCase(e.what()));
  } catch (...) {
    impl_->close();
    return Error::New("Get " + text::Quote("http://" + impl_->address + std::string(target)) +
                      ": unknown failure");
  }
}

void Connection::Close() {
  if (impl_) impl_->close();
}

}  // namespace daikin::http
