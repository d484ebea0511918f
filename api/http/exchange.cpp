#include "api/http/exchange.hpp"

#include "api/http/name_lookup.hpp"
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
  if (isBeastHttpError(ec)) return "malformed reply: " + text::LowerCase(ec.message());
  return text::LowerCase(ec.message());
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

}  // namespace daikin::http::detail
