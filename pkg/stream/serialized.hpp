#pragma once

// A whole HTTP message as the bytes that go on the wire, made by Beast's
// serializer without a stream, so that it is written in one piece by
// whatever stream carries it. For bodies held in memory (string, empty),
// whose writers cannot fail.

#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/serializer.hpp>

#include <string>

namespace stream {

template <bool isRequest, class Body, class Fields>
std::string Serialized(const boost::beast::http::message<isRequest, Body, Fields>& message) {
  boost::beast::http::serializer<isRequest, Body, Fields> serializer{message};
  std::string bytes;
  boost::system::error_code ec;
  while (!ec && !serializer.is_done()) {
    serializer.next(ec, [&](boost::system::error_code&, const auto& buffers) {
      std::size_t size = 0;
      for (auto buffer : boost::beast::buffers_range_ref(buffers)) {
        bytes.append(static_cast<const char*>(buffer.data()), buffer.size());
        size += buffer.size();
      }
      serializer.consume(size);
    });
  }
  return bytes;
}

}  // namespace stream
