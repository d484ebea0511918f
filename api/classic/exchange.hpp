#pragma once

// One request of the key=value interfaces (classic, AirBase) over a
// transport: a GET and its one-row reply, for a read or a write.

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/awaitable.hpp>

#include <string_view>

#include "api/error.hpp"
#include "api/http/transport.hpp"
#include "api/key_value/reply_map.hpp"
#include "api/protocol.hpp"

namespace daikin::detail {

// The steps of one read, request by request: what the first request found
// out about the unit's interface stands for the whole read, and the first
// failure ends it.
struct ReadSteps {
  ReadResult result;
  bool first = true;

  // Takes one step's result; false when the read must end.
  bool take(const ReadResult& step) {
    if (first) result.verdict = step.verdict;
    first = false;
    result.err = step.err;
    return !step.err;
  }
};

struct ReplyRead {
  ReadResult result;
  bool answered = false;  // a reply came back, whatever it held
  unsigned status = 0;    // its HTTP status, where one came
};

// GETs target and reads its reply map into reply. A body that is no unit
// reply, under a status other than 2xx, fails with the status rather than
// with what the reader found in it (adapters without this interface answer
// 404 or 403 on every path), and says the unit speaks another interface
// (3xx to 5xx). A unit reply is read whatever the status.
boost::asio::awaitable<ReplyRead> getReply(http::Transport& transport, std::string_view target,
                                           ReplyMap& reply);
// The same of a GET of target already made: what it failed with (sent),
// or the response it got.
ReplyRead takeReply(const http::Transport& transport, std::string_view target, Error sent,
                    const http::Response& response, ReplyMap& reply);

// GETs a write's target; the unit must confirm it with ret=OK (a reply
// without ret fails as an empty one).
boost::asio::awaitable<Error> confirmWrite(http::Transport& transport, std::string_view target);

}  // namespace daikin::detail
