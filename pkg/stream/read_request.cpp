#include "pkg/stream/read_request.hpp"

#include <boost/beast/http/error.hpp>

#include <algorithm>

namespace stream {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using boost::system::error_code;

asio::awaitable<error_code> ReadRequest(ByteStream& stream, beast::flat_buffer& buffer,
                                        http::request_parser<http::string_body>& parser) {
  parser.eager(true);
  for (;;) {
    error_code ec;
    if (buffer.size() > 0) {
      buffer.consume(parser.put(buffer.data(), ec));
      if (!ec && parser.is_done()) co_return ec;
      if (ec != http::error::need_more) {
        if (ec) co_return ec;
        continue;
      }
    }
    const std::size_t limit = buffer.max_size() - buffer.size();
    if (limit == 0) co_return http::error::buffer_overflow;
    const std::size_t room = std::min(std::max<std::size_t>(512, buffer.capacity() - buffer.size()),
                                      std::min<std::size_t>(64 * 1024, limit));
    stream::Transferred read = co_await stream.ReadSome(buffer.prepare(room));
    buffer.commit(read.bytes);
    if (read.ec == asio::error::eof) {
      if (!parser.got_some()) co_return http::error::end_of_stream;
      parser.put_eof(ec);
      co_return ec;
    }
    if (read.ec) co_return read.ec;
  }
}

}  // namespace stream
