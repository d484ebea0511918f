#include "tests/support/http_client.hpp"
#include "pkg/text/case.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace support {
namespace {

using Clock = std::chrono::steady_clock;

// Status line and header fields of a response head.
std::optional<HttpResponse> parseHead(std::string_view head) {
  HttpResponse response;
  size_t end = head.find("\r\n");
  std::string_view status_line = head.substr(0, end);
  if (!status_line.starts_with("HTTP/1.") || status_line.size() < 12) return std::nullopt;
  response.status = std::stoi(std::string(status_line.substr(9, 3)));
  while (end != std::string_view::npos && end + 2 < head.size()) {
    size_t start = end + 2;
    end = head.find("\r\n", start);
    std::string_view line = head.substr(start, end - start);
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    response.headers[text::LowerCase(std::string(line.substr(0, colon)))] = std::string(value);
  }
  return response;
}

}  // namespace

HttpClient::HttpClient(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return;
  }
  fd_ = fd;
}

HttpClient::~HttpClient() { Close(); }

void HttpClient::Close() {
  if (fd_ >= 0) close(fd_);
  // Resetting fd_ lets Close run again, as the destructor does, without closing a reused number.
  fd_ = -1;
}

bool HttpClient::Send(std::string_view bytes) {
  // send may take only part of the bytes, so the rest goes round again.
  while (fd_ >= 0 && !bytes.empty()) {
    ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return fd_ >= 0;
}

bool HttpClient::fill(Clock::time_point deadline) {
  if (fd_ < 0 || peer_closed_) return false;
  auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  // Less than a whole millisecond left is cut to 0 and counts as expired.
  if (left <= 0) return false;
  pollfd p{fd_, POLLIN, 0};
  int ready = poll(&p, 1, static_cast<int>(left));
  if (ready <= 0) return false;
  char chunk[65536];
  ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
  // An error ends reading just as an orderly close does.
  if (n <= 0) {
    peer_closed_ = true;
    return false;
  }
  buffer_.append(chunk, static_cast<size_t>(n));
  return true;
}

std::optional<HttpResponse> HttpClient::Read(milliseconds limit) {
  auto deadline = Clock::now() + limit;
  size_t head_end;
  while ((head_end = buffer_.find("\r\n\r\n")) == std::string::npos) {
    if (!fill(deadline)) return std::nullopt;
  }
  auto response = parseHead(std::string_view(buffer_).substr(0, head_end));
  // Content-Length is the only framing understood; a chunked response gives nothing and stays in
  // the buffer.
  if (!response || !response->headers.contains("content-length")) return std::nullopt;
  size_t length = std::stoul(response->headers["content-length"]);
  // With head_end = 34 and length = 6, the body starts at 38 and the response is complete at 44
  // bytes.
  size_t body_start = head_end + 4;
  while (buffer_.size() < body_start + length) {
    // What has arrived stays buffered, so a later Read can pick up the same response.
    if (!fill(deadline)) return std::nullopt;
  }
  response->body = buffer_.substr(body_start, length);
  buffer_.erase(0, body_start + length);
  return response;
}

std::optional<HttpResponse> HttpClient::Get(std::string_view target, milliseconds limit) {
  std::string request = "GET ";
  request += target;
  request += " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  if (!Send(request)) return std::nullopt;
  return Read(limit);
}

std::string HttpClient::ReadRaw(size_t size, milliseconds limit) {
  auto deadline = Clock::now() + limit;
  while (buffer_.size() < size && fill(deadline)) {
  }
  // Shorter than size when the deadline passed or the peer closed first.
  std::string out = buffer_.substr(0, size);
  buffer_.erase(0, out.size());
  return out;
}

bool HttpClient::ClosedWithin(milliseconds limit) {
  auto deadline = Clock::now() + limit;
  while (fill(deadline)) {
    // Bytes before the close are kept; read on until the end or the limit.
  }
  return peer_closed_;
}

}  // namespace support
