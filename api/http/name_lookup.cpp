#include "api/http/name_lookup.hpp"

#include <netdb.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <memory>

#include "pkg/error/system_reason.hpp"
#include "pkg/text/case.hpp"

namespace daikin::http {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

std::atomic<int> underWay = 0;

// The resolver's errors stand for getaddrinfo's; the tool words them as the
// C library does.
std::string causeOf(const error_code& ec) {
  if (ec == asio::error::host_not_found || ec == asio::error::no_data) return "no such host";
  if (ec == asio::error::host_not_found_try_again) return text::LowerCase(gai_strerror(EAI_AGAIN));
  if (ec == asio::error::no_recovery) return text::LowerCase(gai_strerror(EAI_FAIL));
  if (ec == asio::error::service_not_found) return text::LowerCase(gai_strerror(EAI_SERVICE));
  return brisko::SystemReason(ec);
}

// What the lookup leaves for the request that waits on it: shared, because
// a lookup given up at the deadline ends after its request has gone.
struct Pending {
  explicit Pending(const asio::any_io_executor& executor) : wake(executor), resolver(executor) {}
  asio::steady_timer wake;
  tcp::resolver resolver;
  bool done = false;
  error_code ec;
  tcp::resolver::results_type results;
};

}  // namespace

asio::awaitable<Lookup> lookUp(std::string host, std::uint16_t port,
                               std::chrono::steady_clock::time_point deadline) {
  auto pending = std::make_shared<Pending>(co_await asio::this_coro::executor);
  pending->wake.expires_at(deadline);
  ++underWay;
  pending->resolver.async_resolve(
      host, std::to_string(port), tcp::resolver::numeric_service,
      [pending](const error_code& ec, tcp::resolver::results_type results) {
        --underWay;
        pending->done = true;
        pending->ec = ec;
        pending->results = std::move(results);
        pending->wake.cancel();
      });
  // Ends at the deadline, or earlier when the lookup cancels it.
  co_await pending->wake.async_wait(asio::as_tuple(asio::use_awaitable));

  Lookup lookup;
  if (!pending->done) {
    lookup.timedOut = true;
  } else if (pending->ec) {
    lookup.cause = causeOf(pending->ec);
  } else {
    for (const auto& entry : pending->results) lookup.endpoints.push_back(entry.endpoint());
    if (lookup.endpoints.empty()) lookup.cause = "no such host";
  }
  co_return lookup;
}

int LookupsStillRunning() { return underWay.load(); }

}  // namespace daikin::http
