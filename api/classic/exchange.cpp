#include "api/classic/exchange.hpp"

#include "api/key_value/reply.hpp"

namespace daikin::detail {

namespace asio = boost::asio;
using Verdict = ReadResult::Verdict;

asio::awaitable<ReplyRead> getReply(http::Transport& transport, std::string_view target,
                                    ReplyMap& reply) {
  http::Response response;
  Error sent = co_await transport.Get(target, response);
  co_return takeReply(transport, target, std::move(sent), response, reply);
}

ReplyRead takeReply(const http::Transport& transport, std::string_view target, Error sent,
                    const http::Response& response, ReplyMap& reply) {
  if (sent) return ReplyRead{{std::move(sent)}, false};
  Error err = parseResponse(response.body, reply);
  if (!err) return ReplyRead{{{}, Verdict::kSpeaks}, true, response.status};
  return ReplyRead{
      unreadableReply(response.status, err, transport.StatusError("Get", target, response.status)),
      true, response.status};
}

asio::awaitable<Error> confirmWrite(http::Transport& transport, std::string_view target) {
  ReplyMap reply;
  ReplyRead written = co_await getReply(transport, target, reply);
  if (written.result.err) co_return written.result.err;
  // Unlike a read, a write must be confirmed.
  auto ret = reply.find("ret");
  co_return checkReplyStatus(ret == reply.end() ? "" : ret->second);
}

}  // namespace daikin::detail
