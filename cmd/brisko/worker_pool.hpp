#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Runs jobs side by side on at most `limit` threads, each started when a job
// finds no idle one. Jobs start in the order they were added; a job must not
// throw (one that does stops the pool).
class WorkerPool {
 public:
  explicit WorkerPool(std::size_t limit);
  // Finishes first.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues a job; from any thread, jobs included. False once stopped: the job
  // is dropped.
  bool Add(std::function<void()> job);

  // From then on no job that has not started yet starts; those under way run
  // to their end.
  void Stop();

  // Waits until every job added so far has run or been dropped, and ends the
  // threads. When no thread could be started, runs the jobs on the caller.
  void Finish();

 private:
  void work();
  // Takes the next job and runs it, with lock held on entry and on return;
  // false when none is queued or the pool has stopped.
  bool runNext(std::unique_lock<std::mutex>& lock);

  const std::size_t limit_;
  std::mutex mu_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queued_;
  std::size_t idle_ = 0;
  bool stopped_ = false;
  bool finishing_ = false;
  std::vector<std::thread> threads_;
};
