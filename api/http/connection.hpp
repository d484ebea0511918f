#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "api/http/transport.hpp"

namespace daikin::http {

// One unit's plain HTTP connection: opened on first use on the executor of
// the coroutine that uses it, kept alive across that unit's requests (one at
// a time; never a second connection to the unit), closed by Close() or on
// destruction.
class Connection final : public Transport {
 public:
  // address: a host name, an IPv4 literal or a bracketed IPv6 literal,
  // optionally with ":port" (80 without); read once, here.
  explicit Connection(std::string address, Limits limits = {}, Retries retries = {});
  ~Connection() override;
  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;

  // The request carries the Host header only. Failures read
  // `Get "http://ADDR/PATH": cause`, e.g. "connection refused", "no such
  // host", "timed out after 10s", "reply body larger than 1048576 bytes".
  boost::asio::awaitable<Error> Get(std::string_view target, Response& out) override;

  // With the Host, Content-Type and Content-Length headers.
  boost::asio::awaitable<Error> Post(std::string_view target, std::string_view contentType,
                                     std::string_view body, Response& out) override;

  Error StatusError(std::string_view method, std::string_view target,
                    unsigned status) const override;

  void Close() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// How many name lookups have been given up at their deadline and still run
// on the resolver's own thread. An io_context that is destroyed waits for
// them, so a process about to end leaves it be while this is not zero.
int LookupsStillRunning();

}  // namespace daikin::http
