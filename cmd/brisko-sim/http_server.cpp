#include "cmd/brisko-sim/http_server.hpp"

// Asio needs <utility> first under g++ 12 with C++20.
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <openssl/ssl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <exception>
#include <memory>
#include <string_view>

#include "cmd/brisko-sim/calendar.hpp"
#include "cmd/brisko-sim/connection_turns.hpp"
#include "cmd/brisko-sim/host_port.hpp"
#include "cmd/brisko-sim/kinds.hpp"
#include "pkg/error/system_reason.hpp"
#include "pkg/stream/plain_stream.hpp"
#include "pkg/stream/read_request.hpp"
#include "pkg/stream/serialized.hpp"
#include "pkg/stream/tls_stream.hpp"

namespace sim {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kIdleTimeout = std::chrono::seconds(30);
// From a request's first byte to its last: clients send a request at once.
constexpr std::chrono::milliseconds kArrivalTimeout = std::chrono::seconds(2);
constexpr std::chrono::milliseconds kWriteTimeout = std::chrono::seconds(30);
constexpr std::chrono::milliseconds kLingerTimeout = std::chrono::seconds(1);
constexpr size_t kHeaderLimit = 8 * 1024;
constexpr size_t kBodyLimit = 64 * 1024;
// Connections open at once; more wait in the listen backlog.
constexpr size_t kMaxConnections = 16;

struct Context {
  Unit& unit;
  const Faults& faults;
  const RequestLog& log;
  AdapterDoor* door;  // null: plain HTTP
  Clock::time_point start;
  // Shared, so that it outlives every connection when the io_context ends.
  std::shared_ptr<ConnectionTurns> turns;
};

auto onError(error_code& ec) { return asio::redirect_error(asio::use_awaitable, ec); }

using stream::ByteStream;

std::string_view view(beast::string_view text) { return {text.data(), text.size()}; }

std::string endpointText(const tcp::endpoint& endpoint) {
  return HostPort(endpoint.address().to_string(), endpoint.address().is_v6(), endpoint.port());
}

asio::awaitable<void> sleep(std::chrono::milliseconds duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  error_code ec;
  co_await timer.async_wait(onError(ec));
}

// Reads and drops what the client still sends, so that closing does not
// reset the connection under an answer it has not read yet.
asio::awaitable<void> drain(ByteStream& stream, std::chrono::milliseconds limit) {
  std::array<char, 4096> sink;
  stream.Lowest().expires_after(limit);
  for (stream::Transferred read; !read.ec && read.bytes < (1 << 20);) {
    stream::Transferred more = co_await stream.ReadSome(asio::buffer(sink));
    read = {more.ec, read.bytes + more.bytes};
  }
}

// A request the unit cannot read: answer its status and end the connection.
asio::awaitable<void> refuse(ByteStream& stream, http::status status) {
  http::response<http::empty_body> response{status, 11};
  response.keep_alive(false);
  response.prepare_payload();
  stream.Lowest().expires_after(kWriteTimeout);
  error_code ec = (co_await stream.Write(asio::buffer(stream::Serialized(response)))).ec;
  if (ec) co_return;
  stream.Lowest().socket().shutdown(tcp::socket::shutdown_send, ec);
  co_await drain(stream, kLingerTimeout);
}

asio::awaitable<void> onReadError(ByteStream& stream, const error_code& ec, const RequestLog& log) {
  if (ec == http::error::end_of_stream || ec == beast::error::timeout) co_return;
  log.Line("bad request: {}", brisko::SystemReason(ec));
  if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
    co_await refuse(stream, http::status::request_header_fields_too_large);
  } else if (ec == http::error::body_limit) {
    co_await refuse(stream, http::status::payload_too_large);
  } else if (ec.category() == http::make_error_code(http::error::bad_target).category() &&
             ec != http::error::partial_message) {
    co_await refuse(stream, http::status::bad_request);
  }
}

// Holds the connection without a word until the client gives up.
asio::awaitable<void> hang(ByteStream& stream) {
  stream.Lowest().expires_never();
  std::array<char, 4096> sink;
  while (!(co_await stream.ReadSome(asio::buffer(sink))).ec) {
  }
}

// One line that never ends, until the client closes or stops reading.
asio::awaitable<void> streamEndless(ByteStream& stream) {
  static const std::string head =
      "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\nret=OK,huge=";
  const std::string chunk(64 * 1024, 'x');
  stream.Lowest().expires_after(kWriteTimeout);
  error_code ec = (co_await stream.Write(asio::buffer(head))).ec;
  while (!ec) {
    stream.Lowest().expires_after(kWriteTimeout);
    ec = (co_await stream.Write(asio::buffer(chunk))).ec;
  }
}

asio::awaitable<void> writeAnswer(ByteStream& stream, const Response& shaped, unsigned version,
                                  bool keep_alive, error_code& ec) {
  http::response<http::string_body> response;
  response.version(version);
  response.result(shaped.status);
  if (http::int_to_status(shaped.status) == http::status::unknown) response.reason("Unknown");
  response.set(http::field::content_type, shaped.content_type);
  response.keep_alive(keep_alive);
  response.body() = shaped.body;
  response.prepare_payload();
  stream.Lowest().expires_after(kWriteTimeout);
  ec = (co_await stream.Write(asio::buffer(stream::Serialized(response)))).ec;
}

// Waits for the first bytes of the next request, within the time limit.
asio::awaitable<bool> awaitRequest(ByteStream& stream, beast::flat_buffer& buffer,
                                   std::chrono::milliseconds idle) {
  stream.Lowest().expires_after(idle);
  stream::Transferred read = co_await stream.ReadSome(buffer.prepare(4096));
  if (read.ec) co_return false;
  buffer.commit(read.bytes);
  co_return true;
}

// The unit's answer once the door has let the request in, or the door's.
Answer admitted(AdapterDoor& door, const http::request<http::string_body>& request,
                Context& context) {
  std::string_view target = view(request.target());
  auto header = request.find("X-Daikin-uuid");
  std::string uuid = header == request.end() ? std::string() : std::string(view(header->value()));
  if (auto refused = door.terminals.Admit(target, header == request.end() ? nullptr : &uuid)) {
    if (refused->status != 200) context.log.Line("refused: {}", refused->status);
    return *refused;
  }
  return Handle(context.unit, view(request.method_string()), target, request.body());
}

// Requests of one connection, one after another, until it is closed or a
// fault ends it. A request waits for the turn once it has arrived whole, so
// that one that trickles in holds up nobody but its own connection; after
// an answer the turn goes to any connection that waits, and a request that
// comes after that is this connection's last, as its answer says.
asio::awaitable<void> serve(ByteStream& stream, ConnectionTurns::Seat& seat, Context& context) {
  beast::flat_buffer buffer(kHeaderLimit + kBodyLimit);
  std::chrono::milliseconds idle = kIdleTimeout;
  bool answered = false;
  for (bool last = false; !last;) {
    // Bytes left from the last read belong to the next request already.
    if (buffer.size() == 0 && !co_await awaitRequest(stream, buffer, idle)) co_return;
    http::request_parser<http::string_body> parser;
    parser.header_limit(kHeaderLimit);
    parser.body_limit(kBodyLimit);
    stream.Lowest().expires_after(kArrivalTimeout);
    error_code ec = co_await stream::ReadRequest(stream, buffer, parser);
    if (ec) {
      co_await onReadError(stream, ec, context.log);
      co_return;
    }
    if (!seat.SetBusy()) {
      last = answered;
      if (last) context.log.Line("a connection that gave way waits for its turn");
      co_await seat.Take();
    }
    const auto& request = parser.get();
    std::string_view method = view(request.method_string());
    std::string_view target = view(request.target());
    context.log.Line("{} {} HTTP/{}.{}", method, target, request.version() / 10,
                     request.version() % 10);

    FaultSet faults = context.faults.For(target.substr(0, target.find('?')));
    context.unit.AdvanceTo(
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - context.start));
    Answer answer = context.door ? admitted(*context.door, request, context)
                                 : Handle(context.unit, method, target, request.body());
    for (const std::string& note : answer.notes) context.log.Line("{}", note);
    if (faults.hang) {
      co_await hang(stream);
      co_return;
    }
    if (faults.delay) co_await sleep(*faults.delay);
    if (faults.close) co_return;
    if (faults.huge) {
      co_await streamEndless(stream);
      co_return;
    }

    // The adapters that need a key answer HTTP/1.0 and close.
    const bool plain10 = context.door && !context.door->keepAlive;
    const bool keep = request.keep_alive() && !last && !plain10;
    co_await writeAnswer(stream, Shape(answer, faults), plain10 ? 10 : request.version(), keep, ec);
    if (ec || !keep) co_return;
    answered = true;
    seat.SetIdle();
    idle = faults.idle_close.value_or(kIdleTimeout);
  }
}

// One connection: served in its turns, and then the turn is handed on.
asio::awaitable<void> connection(tcp::socket socket, Context context) {
  stream::PlainStream stream{stream::TimedSocket(std::move(socket))};
  ConnectionTurns::Seat seat(*context.turns, stream.Lowest().get_executor());
  try {
    co_await serve(stream, seat, context);
  } catch (const std::exception& e) {
    context.log.Line("connection ended: {}", e.what());
  }
  error_code ec;
  stream.Lowest().socket().shutdown(tcp::socket::shutdown_both, ec);
  stream.Lowest().socket().close(ec);
  seat.Leave();
}

// The same over TLS: the handshake first, counted, then the requests; at
// the end a close_notify, so that the session stays resumable.
asio::awaitable<void> secureConnection(tcp::socket socket, Context context) {
  AdapterDoor& door = *context.door;
  // TLS writes a reply's head and body as two records: without this, the
  // second waits for the client's delayed acknowledgement of the first.
  error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  stream::TlsStream stream(stream::TimedSocket(std::move(socket)), door.context);
  ConnectionTurns::Seat seat(*context.turns, stream.Lowest().get_executor());
  try {
    stream.Lowest().expires_after(kArrivalTimeout);
    if (error_code ec = co_await stream.Handshake(stream::TlsStream::Side::kServer)) {
      context.log.Line("TLS handshake failed: {}", brisko::SystemReason(ec));
    } else {
      bool resumed = SSL_session_reused(stream.Native()) == 1;
      ++(resumed ? door.resumedHandshakes : door.fullHandshakes);
      context.log.Line("TLS handshake {} ({} full, {} resumed)", resumed ? "resumed" : "full",
                       door.fullHandshakes, door.resumedHandshakes);
      co_await serve(stream, seat, context);
      stream.Lowest().expires_after(kLingerTimeout);
      co_await stream.Shutdown();
    }
  } catch (const std::exception& e) {
    context.log.Line("connection ended: {}", e.what());
  }
  error_code ec;
  stream.Lowest().socket().shutdown(tcp::socket::shutdown_both, ec);
  stream.Lowest().socket().close(ec);
  seat.Leave();
}

// Accepts every connection as it comes, so that one that waits can take
// over from an idle one; they are served one at a time, as units do.
asio::awaitable<void> acceptLoop(tcp::acceptor acceptor, Context context) {
  for (;;) {
    if (context.turns->Open() >= kMaxConnections) {
      co_await sleep(std::chrono::milliseconds(50));
      continue;
    }
    error_code ec;
    tcp::socket socket = co_await acceptor.async_accept(onError(ec));
    if (ec == asio::error::operation_aborted) co_return;
    if (ec) {
      // Out of descriptors and the like: wait instead of spinning.
      context.log.Line("accept: {}", brisko::SystemReason(ec));
      co_await sleep(std::chrono::milliseconds(100));
      continue;
    }
    if (context.door) {
      asio::co_spawn(acceptor.get_executor(), secureConnection(std::move(socket), context),
                     asio::detached);
    } else {
      asio::co_spawn(acceptor.get_executor(), connection(std::move(socket), context),
                     asio::detached);
    }
  }
}

}  // namespace

brisko::Error StartHttpServer(asio::io_context& io, const std::string& host, uint16_t port,
                              Unit& unit, const Faults& faults, const RequestLog& log,
                              AdapterDoor* door, std::string& listening) {
  auto fail = [&](const error_code& ec) {
    return brisko::Error::New(
        fmt::format("listen {}:{}: {}", host, port, brisko::SystemReason(ec)));
  };
  error_code ec;
  asio::ip::address address = asio::ip::make_address(host, ec);
  if (ec) return fail(ec);
  tcp::endpoint endpoint(address, port);
  tcp::acceptor acceptor(io);
  if (acceptor.open(endpoint.protocol(), ec); ec) return fail(ec);
  if (acceptor.set_option(asio::socket_base::reuse_address(true), ec); ec) return fail(ec);
  if (acceptor.bind(endpoint, ec); ec) return fail(ec);
  if (acceptor.listen(asio::socket_base::max_listen_connections, ec); ec) return fail(ec);
  tcp::endpoint bound = acceptor.local_endpoint(ec);
  if (ec) return fail(ec);
  listening = endpointText(bound);
  asio::co_spawn(io,
                 acceptLoop(std::move(acceptor), Context{unit, faults, log, door, Clock::now(),
                                                         std::make_shared<ConnectionTurns>()}),
                 [](std::exception_ptr e) {
                   if (e) std::rethrow_exception(e);
                 });
  return {};
}

}  // namespace sim
