#include "cmd/brisko/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Lets tests wait, within a bound, for a state that other threads reach.
class Board {
 public:
  template <typename Change>
  void Update(Change change) {
    std::lock_guard lock(mu_);
    change();
    changed_.notify_all();
  }

  template <typename Condition>
  bool AwaitFor(Condition condition) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, std::chrono::seconds(10), condition);
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
};

TEST(WorkerPool, RunsEveryJobWithTheLimitReachedAndNeverPassed) {
  constexpr std::size_t kLimit = 4;
  constexpr int kJobs = 25;
  Board board;
  std::size_t running = 0, most = 0;
  int done = 0;
  std::set<std::thread::id> threads;
  bool allMet = true;
  {
    WorkerPool pool(kLimit);
    for (int i = 0; i < kJobs; ++i) {
      pool.Add([&, i] {
        board.Update([&] {
          most = std::max(most, ++running);
          threads.insert(std::this_thread::get_id());
        });
        // The first jobs hold on until the limit is reached, which shows that
        // they run side by side.
        if (i < static_cast<int>(kLimit)) {
          if (!board.AwaitFor([&] { return most == kLimit; })) allMet = false;
        }
        board.Update([&] {
          --running;
          ++done;
        });
      });
    }
    pool.Finish();
  }
  EXPECT_TRUE(allMet);
  EXPECT_EQ(done, kJobs);
  EXPECT_EQ(most, kLimit);
  EXPECT_LE(threads.size(), kLimit);
}

// A stop lets the jobs under way finish and starts none of those waiting,
// nor any added later.
TEST(WorkerPool, AStopStartsNoWaitingJob) {
  Board board;
  bool secondStarted = false, stopCalled = false, secondFinished = false;
  int waitingStarted = 0;
  WorkerPool pool(2);
  pool.Add([&] {
    board.AwaitFor([&] { return secondStarted; });
    pool.Stop();
    board.Update([&] { stopCalled = true; });
  });
  pool.Add([&] {
    board.Update([&] { secondStarted = true; });
    board.AwaitFor([&] { return stopCalled; });
    board.Update([&] { secondFinished = true; });
  });
  for (int i = 0; i < 6; ++i) {
    pool.Add([&] { board.Update([&] { ++waitingStarted; }); });
  }
  pool.Finish();
  EXPECT_TRUE(stopCalled);
  EXPECT_TRUE(secondFinished);
  EXPECT_EQ(waitingStarted, 0);
  EXPECT_FALSE(pool.Add([&] { ++waitingStarted; }));
  pool.Finish();
  EXPECT_EQ(waitingStarted, 0);
}

}  // namespace
