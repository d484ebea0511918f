#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "api/error.hpp"

namespace daikin::http {

struct Response {
  unsigned status = 0;  // never looked at by the unit library
  std::string body;
};

struct Limits {
  // For everything one request does: name resolution, connect, write, read,
  // and the one retry on a stale kept-alive connection.
  std::chrono::milliseconds timeout{10000};
  // For the headers and, apart, for the body: units send a few hundred bytes.
  std::size_t max_bytes = 1 << 20;
};

// One unit's HTTP connection: opened on first use, kept alive across that
// unit's requests (one at a time; never a second connection to the unit),
// closed by Close() or on destruction.
class Connection {
 public:
  explicit Connection(std::string address, Limits limits = {});
  ~Connection();
  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;

  // GET http://<address><target>, target being a path with an optional query.
  // Failures read `Get "http://ADDR/PATH": cause`.
  Error Get(std::string_view target, Response& out);

  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace daikin::http
