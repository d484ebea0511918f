#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace support {

// What the peer does with one request once it has read it (request line and
// headers up to the empty line, then the body its Content-Length announces). The bytes go out
// exactly as given, so a test controls the status line, the headers and the framing.
struct Step {
  enum class After {
    kKeepOpen,  // wait on the same connection for the next request
    kClose,     // close the connection
    kHang,      // keep the connection open and never write again
  };

  std::string bytes;
  std::uint64_t filler = 0;                 // then this many bytes of the pattern
  std::string pattern = "x";                // repeated, cut off where filler ends
  std::chrono::milliseconds byte_delay{0};  // pause before every byte written
  After after = After::kKeepOpen;
  // With kKeepOpen: close the connection when no further request has come
  // for this long (0: wait for as long as the peer runs).
  std::chrono::milliseconds idle_close{0};

  // Writes the bytes and keeps the connection for the next request.
  static Step Reply(std::string bytes);
  // Writes the bytes and closes: replies framed by the end of the connection
  // (HTTP/1.0, no Content-Length), or cut off in the middle.
  static Step ReplyAndClose(std::string bytes);
  // Reads the request and never answers.
  static Step Hang();
  // Writes the bytes (a reply cut short, say) and then nothing more.
  static Step ReplyAndHang(std::string bytes);
  // Reads the request and closes without writing a byte.
  static Step Close();
  // Writes head, then `size` bytes of body filler, then closes; a size far
  // beyond any cap makes a body without end.
  static Step Flood(std::string head, std::uint64_t size);
  // The same with `pattern` repeated as the filler: endless framing, say.
  static Step Flood(std::string head, std::string pattern, std::uint64_t size);

  // Sends every byte of the reply after a pause of `per_byte`.
  Step& Slowly(std::chrono::milliseconds per_byte);
  // After the reply, closes the kept connection once it has been idle `after`.
  Step& CloseWhenIdle(std::chrono::milliseconds after);
};

// "HTTP/1.1 <status>\r\nContent-Length: <size>\r\n<headers>\r\n<body>";
// `headers` holds whole lines, each ending in "\r\n".
std::string HttpReply(std::string_view body, std::string_view status = "200 OK",
                      std::string_view headers = "");

struct NamedStep {
  const char* name;
  Step step;
};

// Replies whose framing goes on without end while the body stays small or
// empty: a chunk extension, a chunk-size line, a trailer section, one-byte
// chunks each with a 1000-byte extension, and 100 Continue after 100
// Continue. Each sends 1 TiB unless the client stops it.
std::vector<NamedStep> EndlessFraming();

// The target of a request head ("/path?query"), empty when it has none.
std::string RequestTarget(std::string_view head);

// A scripted HTTP server on a loopback address and a port of its own, served
// from background threads (one per connection) until Stop() or destruction.
// It records what it received and how many connections it saw, so that a
// test can check the requests a client sends and how it uses connections.
// Everything it does ends when it is stopped; it writes only to loopback.
class FakePeer {
 public:
  using Responder = std::function<Step(const std::string& head)>;

  // Answers the requests in the order they arrive, on whatever connection,
  // with the steps in turn; the last step answers every further request.
  // Listens on ip (a loopback address) and port (0: any free port).
  explicit FakePeer(std::vector<Step> script, std::string ip = "127.0.0.1", std::uint16_t port = 0);
  // Answers every request with what `responder` gives for its head; called
  // for one request at a time.
  explicit FakePeer(Responder responder, std::string ip = "127.0.0.1", std::uint16_t port = 0);
  ~FakePeer();
  FakePeer(const FakePeer&) = delete;
  FakePeer& operator=(const FakePeer&) = delete;

  // Closes every connection and ends every thread; may be called again.
  void Stop();

  std::uint16_t Port() const { return port_; }
  // Host and port as a request URL takes them: "127.0.0.1:PORT", "[::1]:PORT".
  std::string Address() const;

  // Connections accepted so far.
  std::size_t Connections() const;
  // The most connections open at one time, counted when each is accepted; a
  // connection whose client has already closed its end does not count.
  std::size_t MaxOpenAtOnce() const;
  // Connections that have ended, from either side.
  std::size_t Closed() const;
  // The requests received so far (head and body), in order, exactly as they came.
  std::vector<std::string> Requests() const;
  // Their targets ("/path?query"), in order.
  std::vector<std::string> Targets() const;
  // Bytes written to clients so far.
  std::uint64_t BytesSent() const;

  // Waits until at least `count` connections have ended; false on time-out.
  bool WaitForClosed(std::size_t count,
                     std::chrono::milliseconds limit = std::chrono::seconds(5)) const;

 private:
  struct Conn {
    int fd = -1;
    bool ended = false;
    std::thread thread;
  };

  void start(const std::string& ip, std::uint16_t port);
  void acceptLoop();
  void serve(Conn& conn);
  bool reply(int fd, const Step& step);
  bool stillOpen(const Conn& conn) const;
  void endConn(Conn& conn);
  void reapEnded();

  Responder responder_;
  int listen_fd_ = -1;
  int wake_read_ = -1;  // readable once Stop() has begun
  int wake_write_ = -1;
  std::string ip_;
  std::uint16_t port_ = 0;
  bool v6_ = false;
  std::thread acceptor_;

  mutable std::mutex mu_;
  mutable std::condition_variable changed_;
  std::mutex respond_mu_;
  std::list<Conn> conns_;  // guarded by mu_; a Conn's fd is closed only under mu_
  std::size_t accepted_ = 0;
  std::size_t max_open_ = 0;
  std::size_t closed_ = 0;
  std::vector<std::string> requests_;
  std::uint64_t bytes_sent_ = 0;
  bool stopped_ = false;
};

}  // namespace support
