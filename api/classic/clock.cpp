#include "api/classic/clock.hpp"

#include <string>

#include "api/classic/exchange.hpp"

namespace daikin::detail {

namespace asio = boost::asio;

asio::awaitable<Error> readClock(http::Transport& transport, std::string_view prefix,
                                 ClockInfo& out) {
  ReplyMap reply;
  const std::string target = std::string(prefix) + "/common/get_datetime";
  ReplyRead got = co_await getReply(transport, target, reply);
  if (got.result.err) co_return got.result.err;
  ClockInfo clock;
  if (auto err = clock.populate(reply)) co_return err;
  out = std::move(clock);
  co_return Error();
}

asio::awaitable<Error> writeClock(http::Transport& transport, std::string_view prefix,
                                  std::chrono::system_clock::time_point utc) {
  co_return co_await confirmWrite(
      transport, std::string(prefix) + "/common/notify_date_time?" + ClockQuery(utc));
}

}  // namespace daikin::detail
