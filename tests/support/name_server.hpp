#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

namespace support {

// A DNS server on 127.0.0.1:53 of the test's namespace that answers every
// question with "no such name", or takes them and never answers.
class NameServer {
 public:
  enum class Answer { kNoSuchName, kNever };
  explicit NameServer(Answer answer);
  ~NameServer();
  NameServer(const NameServer&) = delete;
  NameServer& operator=(const NameServer&) = delete;

  std::size_t Questions() const { return questions_; }

 private:
  Answer answer_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> questions_{0};
  std::thread thread_;
};

}  // namespace support
