#include "cmd/brisko/worker_pool.hpp"

#include <system_error>
#include <utility>

WorkerPool::WorkerPool(std::size_t limit) : limit_(limit) { threads_.reserve(limit); }

WorkerPool::~WorkerPool() { Finish(); }

bool WorkerPool::Add(std::function<void()> job) {
  std::lock_guard lock(mu_);
  if (stopped_) return false;
  queued_.push_back(std::move(job));
  // Once Finish has taken the threads, those still running take what comes.
  if (queued_.size() > idle_ && threads_.size() < limit_ && !finishing_) {
    try {
      threads_.emplace_back(&WorkerPool::work, this);
    } catch (const std::system_error&) {
      // The threads there are take the job, or Finish does.
    }
  }
  wake_.notify_one();
  return true;
}

void WorkerPool::Stop() {
  std::lock_guard lock(mu_);
  stopped_ = true;
  queued_.clear();
  wake_.notify_all();
}

void WorkerPool::Finish() {
  std::vector<std::thread> threads;
  {
    std::unique_lock lock(mu_);
    finishing_ = true;
    wake_.notify_all();
    if (threads_.empty()) {
      while (runNext(lock)) {
      }
    }
    threads.swap(threads_);
  }
  for (auto& thread : threads) thread.join();
}

void WorkerPool::work() {
  std::unique_lock lock(mu_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return !queued_.empty() || stopped_ || finishing_; });
    --idle_;
    if (!runNext(lock)) return;
  }
}

bool WorkerPool::runNext(std::unique_lock<std::mutex>& lock) {
  if (stopped_ || queued_.empty()) return false;
  std::function<void()> job = std::move(queued_.front());
  queued_.pop_front();
  lock.unlock();
  bool threw = false;
  try {
    job();
  } catch (...) {
    threw = true;
  }
  lock.lock();
  if (threw) {
    stopped_ = true;
    queued_.clear();
    wake_.notify_all();
  }
  return true;
}
