#include "tests/support/fake_peer.hpp"
#include "pkg/text/case.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace support {
namespace {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;
constexpr Deadline kNever = Deadline::max();

constexpr std::size_t kMaxRequest = 64 * 1024;
constexpr std::size_t kMaxOpen = 256;
constexpr std::size_t kFillerChunk = 64 * 1024;

enum class Ready { kYes, kStopped, kTimeout };

// Waits for `events` on fd (none when fd is -1) until the deadline, or until
// the wake pipe says that the peer is stopping.
Ready waitFor(int fd, short events, int wake, Deadline deadline) {
  for (;;) {
    // Minus one makes poll wait without limit, which is how kNever is carried out.
    int timeout_ms = -1;
    if (deadline != kNever) {
      // Rounded up, so that a time-out is not reported early: with 0.4 ms left, poll waits 1 ms
      // instead of 0. A deadline already past becomes 0, a single look without waiting.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      timeout_ms = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, INT_MAX));
    }
    // poll skips an entry whose descriptor is negative, so with fd -1 only the wake pipe can end
    // the wait early.
    pollfd fds[2] = {{wake, POLLIN, 0}, {fd, events, 0}};
    int r = poll(fds, 2, timeout_ms);
    if (r < 0 && errno == EINTR) continue;
    // The pipe is looked at before fd, so stopping wins even over a client that keeps sending.
    if (r < 0 || fds[0].revents != 0) return Ready::kStopped;
    if (r == 0) return Ready::kTimeout;
    // Hang-ups and errors on fd count as ready too; the caller's next recv or send finds out which
    // it was.
    return Ready::kYes;
  }
}

// Sleeps for `pause`; false when the peer is stopping.
bool pauseFor(int wake, std::chrono::milliseconds pause) {
  return waitFor(-1, 0, wake, Clock::now() + pause) == Ready::kTimeout;
}

// The size that a request head's Content-Length announces, 0 without one.
std::size_t announcedBody(const std::string& head) {
  std::string lower = text::LowerCase(head);
  auto at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  return std::strtoul(lower.c_str() + at + 17, nullptr, 10);
}

// The next request from fd, its head and the body its Content-Length
// announces, carrying over what came after it; nothing on end of connection,
// error, stop, an over-long request or the idle deadline.
std::optional<std::string> readRequest(int fd, int wake, std::string& pending, Deadline idle) {
  for (;;) {
    // Looks at the carried-over bytes before waiting, since a client may have sent two requests at
    // once and then wait for both answers.
    auto end = pending.find("\r\n\r\n");
    if (end != std::string::npos) {
      std::size_t body = announcedBody(pending.substr(0, end + 4));
      // Checked before the sum, so that a huge announced length cannot wrap size around.
      if (body > kMaxRequest) return std::nullopt;
      // With the empty line starting at end = 36 and a 5-byte body, the request takes 36 + 4 + 5 =
      // 45 bytes; byte 45 onwards stays in pending for the next call.
      std::size_t size = end + 4 + body;
      if (pending.size() >= size) {
        std::string request = pending.substr(0, size);
        pending.erase(0, size);
        return request;
      }
    }
    // Reached only while the request is incomplete, so it bounds a head that never ends as well as
    // head and body together.
    if (pending.size() > kMaxRequest) return std::nullopt;
    if (waitFor(fd, POLLIN, wake, idle) != Ready::kYes) return std::nullopt;
    char buf[4096];
    ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return std::nullopt;
    pending.append(buf, static_cast<std::size_t>(n));
  }
}

// Reads and drops whatever comes until the client goes or the peer stops.
void drain(int fd, int wake) {
  for (;;) {
    // Reading on is what lets a hanging connection notice that the client has closed; no deadline
    // applies.
    if (waitFor(fd, POLLIN, wake, kNever) != Ready::kYes) return;
    char buf[4096];
    ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return;
  }
}

}  // namespace

Step Step::Reply(std::string bytes) {
  Step s;
  s.bytes = std::move(bytes);
  return s;
}

Step Step::ReplyAndClose(std::string bytes) {
  Step s = Reply(std::move(bytes));
  s.after = After::kClose;
  return s;
}

Step Step::Hang() {
  Step s;
  s.after = After::kHang;
  return s;
}

Step Step::ReplyAndHang(std::string bytes) {
  Step s = Reply(std::move(bytes));
  s.after = After::kHang;
  return s;
}

Step Step::Close() {
  Step s;
  s.after = After::kClose;
  return s;
}

Step Step::Flood(std::string head, std::uint64_t size) {
  // Starts from ReplyAndClose, so the connection closes once the filler is out.
  Step s = ReplyAndClose(std::move(head));
  s.filler = size;
  return s;
}

Step Step::Flood(std::string head, std::string pattern, std::uint64_t size) {
  Step s = Flood(std::move(head), size);
  s.pattern = std::move(pattern);
  return s;
}

Step& Step::Slowly(std::chrono::milliseconds per_byte) {
  byte_delay = per_byte;
  return *this;
}

Step& Step::CloseWhenIdle(std::chrono::milliseconds after_idle) {
  idle_close = after_idle;
  return *this;
}

std::string HttpReply(std::string_view body, std::string_view status, std::string_view headers) {
  std::string out = "HTTP/1.1 ";
  out += status;
  out += "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  out += headers;
  out += "\r\n";
  out += body;
  return out;
}

std::vector<NamedStep> EndlessFraming() {
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  constexpr std::uint64_t kEndless = std::uint64_t{1} << 40;
  // The flood never completes a chunk line, a trailer section or a final reply, depending on the
  // entry. The one-byte chunks do complete, but each costs 2 + 1000 + 5 = 1007 bytes on the wire
  // for one byte of body.
  return {
      {"an endless chunk extension", Step::Flood(chunked + "1;", "x", kEndless)},
      {"an endless chunk-size line", Step::Flood(chunked, "0", kEndless)},
      {"an endless trailer section", Step::Flood(chunked + "0\r\n", "X-Trailer: x\r\n", kEndless)},
      {"one-byte chunks with 1000-byte extensions",
       Step::Flood(chunked, "1;" + std::string(1000, 'x') + "\r\nx\r\n", kEndless)},
      {"endless interim replies", Step::Flood("", "HTTP/1.1 100 Continue\r\n\r\n", kEndless)},
  };
}

std::string RequestTarget(std::string_view head) {
  // Without a line break find gives npos and the whole head is the line. "GET /a?b=1 HTTP/1.1"
  // yields "/a?b=1"; without a second space the target runs to the end of the line.
  auto line = head.substr(0, head.find("\r\n"));
  auto first = line.find(' ');
  if (first == std::string_view::npos) return {};
  auto rest = line.substr(first + 1);
  return std::string(rest.substr(0, rest.find(' ')));
}

FakePeer::FakePeer(std::vector<Step> script, std::string ip, std::uint16_t port)
    : FakePeer(Responder(
                   [script = std::move(script), next = std::size_t{0}](const std::string&) mutable {
                     if (script.empty()) return Step::Close();
                     // With two steps, requests get step 0, then 1, 1 and so on. The counter needs
                     // no lock of its own, because serve calls the responder under respond_mu_.
                     Step step = script[std::min(next, script.size() - 1)];
                     ++next;
                     return step;
                   }),
               std::move(ip), port) {}

FakePeer::FakePeer(Responder responder, std::string ip, std::uint16_t port)
    : responder_(std::move(responder)) {
  start(ip, port);
}

FakePeer::~FakePeer() {
  // The threads must have ended before the descriptors close; otherwise they could poll a number
  // that the process has already reused.
  Stop();
  if (listen_fd_ >= 0) close(listen_fd_);
  close(wake_read_);
  close(wake_write_);
}

void FakePeer::start(const std::string& ip, std::uint16_t port) {
  int wake[2];
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("fake peer: pipe2 failed");
  wake_read_ = wake[0];
  wake_write_ = wake[1];

  v6_ = ip.find(':') != std::string::npos;
  ip_ = ip;
  sockaddr_storage addr{};
  socklen_t len = 0;
  if (v6_) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(port);
    len = sizeof *a;
    // A zero length marks an address that did not parse; it is turned into an error once fail
    // exists.
    if (inet_pton(AF_INET6, ip.c_str(), &a->sin6_addr) != 1) len = 0;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&addr);
    a->sin_family = AF_INET;
    a->sin_port = htons(port);
    len = sizeof *a;
    if (inet_pton(AF_INET, ip.c_str(), &a->sin_addr) != 1) len = 0;
  }
  // Must release everything itself: start runs inside the constructor, and a constructor that
  // throws gets no destructor call. The message is built first because close may change errno.
  auto fail = [&](const char* step) {
    std::string why = std::string("fake peer: ") + step + " " + ip + ": " + std::strerror(errno);
    if (listen_fd_ >= 0) close(listen_fd_);
    listen_fd_ = -1;
    close(wake_read_);
    close(wake_write_);
    throw std::runtime_error(why);
  };
  if (len == 0) {
    // inet_pton leaves errno alone for malformed text, so the message needs a value set here.
    errno = EINVAL;
    fail("address");
  }
  // Non-blocking, because a client can vanish between poll and accept4, which would then block
  // where the wake pipe cannot reach it.
  listen_fd_ = socket(v6_ ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_fd_ < 0) fail("socket");
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0) fail("bind");
  if (listen(listen_fd_, 64) != 0) fail("listen");
  // Tells which port the kernel chose when port was 0.
  if (getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) fail("getsockname");
  port_ = ntohs(v6_ ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port
                    : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
  // Comes last, so that the new thread finds the listener, the pipe and the address fields already
  // set.
  acceptor_ = std::thread(&FakePeer::acceptLoop, this);
}

void FakePeer::Stop() {
  {
    std::lock_guard lock(mu_);
    if (stopped_) return;
    stopped_ = true;
  }
  // Never read back: the pipe stays readable, so every wait sees it.
  [[maybe_unused]] ssize_t n = write(wake_write_, "x", 1);
  // Joined before the list is taken, so that no connection can be added afterwards.
  if (acceptor_.joinable()) acceptor_.join();
  std::list<Conn> all;
  {
    std::lock_guard lock(mu_);
    // Splicing moves the nodes without copying them, so the Conn reference each serve thread holds
    // stays valid. The joins then run without mu_, which those threads need to finish in endConn;
    // joining under the lock would deadlock.
    all.splice(all.end(), conns_);
  }
  for (auto& conn : all) {
    if (conn.thread.joinable()) conn.thread.join();
  }
}

std::string FakePeer::Address() const {
  std::string port = std::to_string(port_);
  return v6_ ? "[" + ip_ + "]:" + port : ip_ + ":" + port;
}

std::size_t FakePeer::Connections() const {
  std::lock_guard lock(mu_);
  return accepted_;
}

std::size_t FakePeer::MaxOpenAtOnce() const {
  std::lock_guard lock(mu_);
  return max_open_;
}

std::size_t FakePeer::Closed() const {
  std::lock_guard lock(mu_);
  return closed_;
}

std::vector<std::string> FakePeer::Requests() const {
  std::lock_guard lock(mu_);
  return requests_;
}

std::vector<std::string> FakePeer::Targets() const {
  std::vector<std::string> targets;
  for (const std::string& request : Requests()) targets.push_back(RequestTarget(request));
  return targets;
}

std::uint64_t FakePeer::BytesSent() const {
  std::lock_guard lock(mu_);
  return bytes_sent_;
}

bool FakePeer::WaitForClosed(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mu_);
  // Returns at once when enough have already ended; otherwise each place that raises closed_ also
  // notifies.
  return changed_.wait_for(lock, limit, [&] { return closed_ >= count; });
}

void FakePeer::acceptLoop() {
  for (;;) {
    if (waitFor(listen_fd_, POLLIN, wake_read_, kNever) != Ready::kYes) return;
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      // Out of descriptors and the like: do not spin on a listener that stays readable.
      if (errno != EAGAIN && errno != EINTR && !pauseFor(wake_read_, std::chrono::milliseconds(10)))
        return;
      continue;
    }
    // Called before locking, since it takes mu_ itself and the mutex is not recursive.
    reapEnded();
    std::lock_guard lock(mu_);
    ++accepted_;
    // Starts at 1 for the connection just accepted, which is not in the list yet.
    std::size_t open = 1;
    for (const auto& conn : conns_) {
      if (!conn.ended && stillOpen(conn)) ++open;
    }
    max_open_ = std::max(max_open_, open);
    // A connection beyond the cap is closed unserved, yet it counts as accepted and as closed, so
    // waiting on those numbers still works.
    if (conns_.size() >= kMaxOpen) {
      close(fd);
      ++closed_;
      changed_.notify_all();
      continue;
    }
    // A list keeps its elements in place, so the reference given to the thread survives later
    // insertions and the removal of other entries.
    Conn& conn = conns_.emplace_back();
    conn.fd = fd;
    try {
      conn.thread = std::thread(&FakePeer::serve, this, std::ref(conn));
    } catch (const std::system_error&) {
      close(fd);
      conns_.pop_back();
      ++closed_;
      changed_.notify_all();
    }
  }
}

// Whether the client still holds its end; only under mu_, where fds close.
bool FakePeer::stillOpen(const Conn& conn) const {
  char byte;
  // Peeking leaves the byte for readRequest. Waiting data or "nothing yet" means open; 0 means the
  // client has closed its end.
  ssize_t n = recv(conn.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

void FakePeer::serve(Conn& conn) {
  const int fd = conn.fd;  // stays open until endConn below
  std::string pending;
  Deadline idle = kNever;
  for (;;) {
    auto head = readRequest(fd, wake_read_, pending, idle);
    if (!head) break;
    {
      // Recorded before the answer goes out, so a test that holds the reply also finds its request
      // in Requests().
      std::lock_guard lock(mu_);
      requests_.push_back(*head);
    }
    Step step;
    // An exception leaving a thread's function would terminate the test binary, so a throwing
    // responder closes the connection instead. Its lock is released before reply, so a slow reply
    // does not delay other connections' answers.
    try {
      std::lock_guard lock(respond_mu_);
      step = responder_(*head);
    } catch (...) {
      step = Step::Close();
    }
    if (!reply(fd, step)) break;
    if (step.after == Step::After::kClose) break;
    if (step.after == Step::After::kHang) {
      drain(fd, wake_read_);
      break;
    }
    // Counted from the end of the reply, and it covers the arrival of the whole next request, not
    // just its first byte.
    idle = step.idle_close.count() > 0 ? Clock::now() + step.idle_close : kNever;
  }
  endConn(conn);
}

bool FakePeer::reply(int fd, const Step& step) {
  auto send_all = [&](const char* data, std::size_t size) {
    while (size > 0) {
      if (waitFor(fd, POLLOUT, wake_read_, kNever) != Ready::kYes) return false;
      // Without MSG_NOSIGNAL, writing to a client that has gone would raise SIGPIPE and end the
      // process.
      ssize_t n = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
      // Counted after each partial write, so BytesSent() moves on while a flood is still running.
      std::lock_guard lock(mu_);
      bytes_sent_ += static_cast<std::uint64_t>(n);
    }
    return true;
  };
  auto send_paced = [&](const char* data, std::size_t size) {
    if (step.byte_delay.count() <= 0) return send_all(data, size);
    for (std::size_t i = 0; i < size; ++i) {
      if (!pauseFor(wake_read_, step.byte_delay) || !send_all(data + i, 1)) return false;
    }
    return true;
  };

  if (!send_paced(step.bytes.data(), step.bytes.size())) return false;
  // A whole number of patterns in each write, so that the pattern repeats unbroken.
  std::string filler;
  while (!step.pattern.empty() && filler.size() < kFillerChunk) filler += step.pattern;
  // The 14-byte trailer line, for instance, is repeated 4682 times to 65548 bytes, the first
  // multiple to reach 65536. An empty pattern leaves filler empty and must skip the loop, where
  // left would never shrink.
  for (std::uint64_t left = filler.empty() ? 0 : step.filler; left > 0;) {
    auto size = static_cast<std::size_t>(std::min<std::uint64_t>(left, filler.size()));
    if (!send_paced(filler.data(), size)) return false;
    left -= size;
  }
  return true;
}

void FakePeer::endConn(Conn& conn) {
  std::lock_guard lock(mu_);
  // Closed under mu_ so that stillOpen, called with the lock held, never peeks at a number that
  // has been closed or reused.
  close(conn.fd);
  conn.fd = -1;
  conn.ended = true;
  ++closed_;
  changed_.notify_all();
}

void FakePeer::reapEnded() {
  // Ended connections are gathered under the lock and joined outside it. Without this their
  // entries would pile up in conns_ and use up kMaxOpen.
  std::list<Conn> ended;
  {
    std::lock_guard lock(mu_);
    for (auto it = conns_.begin(); it != conns_.end();) {
      // Fetched before the splice, after which it belongs to the other list and no longer leads on
      // through conns_.
      auto next = std::next(it);
      if (it->ended) ended.splice(ended.end(), conns_, it);
      it = next;
    }
  }
  for (auto& conn : ended) conn.thread.join();
}

}  // namespace support
