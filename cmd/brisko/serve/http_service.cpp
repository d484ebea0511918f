#include "cmd/brisko/serve/http_service.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <list>

#include "pkg/stream/plain_stream.hpp"
#include "pkg/stream/read_request.hpp"
#include "pkg/stream/serialized.hpp"

namespace serve {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

auto onError(error_code& ec) { return asio::redirect_error(asio::use_awaitable, ec); }

std::string_view view(beast::string_view text) { return {text.data(), text.size()}; }

// Beast's reads and writes are compiled once, over the byte stream the
// simulator's server and the tool's requests use too.
struct Connection {
  explicit Connection(tcp::socket socket) : stream(stream::TimedSocket(std::move(socket))) {}
  stream::PlainStream stream;
  bool answering = false;
};

using Connections = std::list<std::shared_ptr<Connection>>;

}  // namespace

struct HttpService::State {
  State(const asio::any_io_executor& executor, HttpHandler answer)
      : acceptor(executor), handler(std::move(answer)) {}
  tcp::acceptor acceptor;
  HttpHandler handler;
  // Oldest wait for a request first.
  Connections connections;
  bool stopped = false;
};

namespace {

http::response<http::string_body> shaped(const HttpAnswer& answer, unsigned version,
                                         bool keepAlive) {
  http::response<http::string_body> response;
  response.version(version);
  response.result(answer.status);
  response.set(http::field::content_type, answer.contentType);
  response.set(http::field::cache_control, "no-store");
  response.keep_alive(keepAlive);
  response.body() = answer.body;
  response.prepare_payload();
  return response;
}

// A request that cannot be read is answered with its status, and the
// connection ends.
HttpAnswer refusal(const error_code& ec) {
  if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
    return {431, "text/plain; charset=utf-8", "request head too large\n"};
  }
  if (ec == http::error::body_limit) return {413, "text/plain; charset=utf-8", "body too large\n"};
  return {400, "text/plain; charset=utf-8", "bad request\n"};
}

bool answerable(const error_code& ec) {
  return ec != http::error::end_of_stream && ec != beast::error::timeout &&
         ec != asio::error::operation_aborted && ec != asio::error::connection_reset &&
         ec != http::error::partial_message;
}

// The answer's bytes: a HEAD's are the head alone, as a GET's would be.
std::string bytesOf(const HttpAnswer& answer, unsigned version, bool keepAlive, bool head) {
  http::response<http::string_body> response = shaped(answer, version, keepAlive);
  if (!head) return stream::Serialized(response);
  std::string bytes = stream::Serialized(response);
  return bytes.substr(0, bytes.size() - response.body().size());
}

asio::awaitable<void> serveConnection(std::shared_ptr<HttpService::State> state,
                                      Connections::iterator self) {
  std::shared_ptr<Connection> connection = *self;
  stream::PlainStream& bytes = connection->stream;
  stream::TimedSocket& lowest = bytes.Lowest();
  beast::flat_buffer buffer(kMaxRequestHead + kMaxRequestBody);
  for (;;) {
    if (buffer.size() == 0) {
      lowest.expires_after(kIdleTime);
      stream::Transferred read = co_await bytes.ReadSome(buffer.prepare(kMaxRequestHead));
      if (read.ec) break;
      buffer.commit(read.bytes);
    }
    http::request_parser<http::string_body> parser;
    parser.header_limit(kMaxRequestHead);
    parser.body_limit(kMaxRequestBody);
    lowest.expires_after(kRequestTime);
    error_code ec = co_await stream::ReadRequest(bytes, buffer, parser);
    connection->answering = true;
    if (ec) {
      if (answerable(ec)) {
        lowest.expires_after(kAnswerTime);
        co_await bytes.Write(asio::buffer(bytesOf(refusal(ec), 11, false, false)));
      }
      break;
    }
    const auto& request = parser.get();
    HttpAnswer answer;
    const bool head = request.method() == http::verb::head;
    if (request.method() == http::verb::get || head) {
      answer = state->handler(view(request.target()));
    } else {
      answer = {405, "text/plain; charset=utf-8", "only GET and HEAD\n"};
    }
    const bool keep = request.keep_alive();
    lowest.expires_after(kAnswerTime);
    ec = (co_await bytes.Write(asio::buffer(bytesOf(answer, request.version(), keep, head)))).ec;
    if (ec || !keep || state->stopped) break;
    connection->answering = false;
    // Now the newest to wait.
    state->connections.splice(state->connections.end(), state->connections, self);
  }
  error_code ignored;
  lowest.socket().shutdown(tcp::socket::shutdown_both, ignored);
  lowest.close();
  state->connections.erase(self);
}

// Makes room for one more: the connection that has waited longest for a
// request goes, or none when all are being answered.
bool makeRoom(Connections& connections) {
  if (connections.size() < kMaxConnections) return true;
  for (auto& connection : connections) {
    if (connection->answering) continue;
    // Its coroutine ends with the cancelled read, and removes it.
    connection->answering = true;
    stream::TimedSocket& lowest = connection->stream.Lowest();
    lowest.cancel();
    error_code ignored;
    lowest.socket().shutdown(tcp::socket::shutdown_both, ignored);
    return true;
  }
  return false;
}

asio::awaitable<void> acceptConnections(std::shared_ptr<HttpService::State> state) {
  asio::steady_timer pause(state->acceptor.get_executor());
  while (!state->stopped) {
    error_code ec;
    tcp::socket socket = co_await state->acceptor.async_accept(onError(ec));
    if (ec == asio::error::operation_aborted || state->stopped) break;
    if (ec) {
      // Out of descriptors, as a rule: the kernel keeps the rest waiting.
      pause.expires_after(std::chrono::milliseconds(100));
      co_await pause.async_wait(onError(ec));
      continue;
    }
    if (!makeRoom(state->connections)) continue;  // closed with the socket
    state->connections.push_back(std::make_shared<Connection>(std::move(socket)));
    asio::co_spawn(state->acceptor.get_executor(),
                   serveConnection(state, std::prev(state->connections.end())),
                   [](std::exception_ptr) {});
  }
}

}  // namespace

HttpService::HttpService(const asio::any_io_executor& executor, HttpHandler handler)
    : state_(std::make_shared<State>(executor, std::move(handler))) {}

HttpService::~HttpService() {
  state_->stopped = true;
  error_code ignored;
  state_->acceptor.close(ignored);
  for (auto& connection : state_->connections) connection->stream.Lowest().cancel();
}

brisko::Error HttpService::Listen(const ListenAddress& address, std::string& bound) {
  error_code ec;
  tcp::endpoint endpoint;
  bool everyInterface = address.host.empty();
  if (everyInterface) {
    endpoint = tcp::endpoint(tcp::v6(), address.port);
  } else {
    endpoint = tcp::endpoint(asio::ip::make_address(address.host, ec), address.port);
    if (ec) return brisko::Error::New("listen " + ListenText(address) + ": " + ec.message());
  }
  tcp::acceptor& acceptor = state_->acceptor;
  acceptor.open(endpoint.protocol(), ec);
  if (ec && everyInterface) {
    // A machine without IPv6: every IPv4 interface.
    endpoint = tcp::endpoint(tcp::v4(), address.port);
    acceptor.open(endpoint.protocol(), ec);
  }
  if (!ec && endpoint.address().is_v6() && everyInterface) {
    acceptor.set_option(asio::ip::v6_only(false), ec);
  }
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return brisko::Error::New("listen " + ListenText(address) + ": " + ec.message());
  ListenAddress shown = address;
  shown.port = acceptor.local_endpoint().port();
  bound = ListenText(shown);
  asio::co_spawn(acceptor.get_executor(), acceptConnections(state_), [](std::exception_ptr) {});
  return {};
}

}  // namespace serve
