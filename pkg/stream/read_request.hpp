#pragma once

// An HTTP request read from a connection's bytes into Beast's parser, for
// the servers above a ByteStream (the simulator's, the service's).

// Asio needs <utility> first with g++ 12 in C++20 mode.
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include "pkg/stream/byte_stream.hpp"

namespace stream {

// The rest of a request into parser, as Beast's own read does it: what the
// buffer holds first, then reads of at least 512 bytes (or what room is
// left) up to 64 KiB, the end of the connection an error unless it ends the
// message. The parser's limits and the stream's timer bound it.
boost::asio::awaitable<boost::system::error_code> ReadRequest(
    ByteStream& stream, boost::beast::flat_buffer& buffer,
    boost::beast::http::request_parser<boost::beast::http::string_body>& parser);

}  // namespace stream
