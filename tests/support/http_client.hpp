#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace support {

using std::chrono::milliseconds;

struct HttpResponse {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

// A bare HTTP/1.1 client on one TCP connection to 127.0.0.1, so that tests
// see exactly what goes over the wire and when the server closes.
class HttpClient {
 public:
  explicit HttpClient(uint16_t port);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool Send(std::string_view bytes);
  // One response with a Content-Length body; nothing on time-out or close.
  std::optional<HttpResponse> Read(milliseconds limit = milliseconds(5000));
  // Send a GET for target on this connection and read the response.
  std::optional<HttpResponse> Get(std::string_view target, milliseconds limit = milliseconds(5000));
  // Up to `size` bytes as they come, whatever they are; fewer on time-out or close.
  std::string ReadRaw(size_t size, milliseconds limit);
  // True when the server closes the connection within the limit; bytes
  // arriving meanwhile are kept for ReadRaw.
  bool ClosedWithin(milliseconds limit);
  void Close();

 private:
  // Reads once into the buffer; false on time-out, close or error.
  bool fill(std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  bool peer_closed_ = false;
  std::string buffer_;
};

}  // namespace support
