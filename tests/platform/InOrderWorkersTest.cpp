// Jobs run on the workers' threads and their results come back in the order
// the jobs were handed in, whatever order they finish in. Also run under
// ThreadSanitizer (label "threads").

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/InOrderWorkers.h"

namespace {

using namespace std::chrono_literals;

// Later jobs finish first (the first ones sleep longest), with fewer,
// as many and more threads than jobs in hand; every result is taken in
// order, the waiting take and the one that does not wait mixed.
TEST(InOrderWorkers, ResultsComeInTheOrderOfTheJobs) {
  for (const unsigned threads : {1u, 3u, 8u}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    InOrderWorkers<std::string> workers(threads);
    EXPECT_EQ(workers.threads(), threads);
    std::vector<std::string> taken;
    constexpr int kJobs = 40;
    for (int i = 0; i < kJobs; ++i) {
      workers.submit([i] {
        std::this_thread::sleep_for(std::chrono::microseconds((kJobs - i) % 7 * 300));
        return "job " + std::to_string(i);
      });
      while (auto done = workers.takeIfDone()) taken.push_back(*done);
      // Every fifth job, wait for the oldest result (none when the loop
      // above took every one already).
      if (i % 5 == 4) {
        if (auto next = workers.takeNext()) taken.push_back(*next);
      }
    }
    while (auto done = workers.takeNext()) taken.push_back(*done);
    ASSERT_EQ(taken.size(), static_cast<size_t>(kJobs));
    for (int i = 0; i < kJobs; ++i) EXPECT_EQ(taken[static_cast<size_t>(i)], "job " + std::to_string(i));
    EXPECT_EQ(workers.pending(), 0u);
    EXPECT_FALSE(workers.takeIfDone());
  }
}

// The oldest job holds back the results of those after it, done or not;
// the jobs do run beside each other.
TEST(InOrderWorkers, AnUnfinishedOldestJobHoldsBackTheRest) {
  InOrderWorkers<int> workers(4);
  std::atomic<bool> release{false};
  std::atomic<int> laterDone{0};
  workers.submit([&release] {
    while (!release.load()) std::this_thread::sleep_for(1ms);
    return 0;
  });
  for (int i = 1; i <= 3; ++i) {
    workers.submit([&laterDone, i] {
      ++laterDone;
      return i;
    });
  }
  while (laterDone.load() < 3) std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(workers.takeIfDone());
  EXPECT_EQ(workers.pending(), 4u);
  release = true;
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(workers.takeNext(), i);
  EXPECT_FALSE(workers.takeNext());  // nothing pending: no wait
}

// Going away with jobs queued and running: those running finish, the rest
// are dropped, and nothing runs afterwards.
TEST(InOrderWorkers, GoingAwayWithJobsPendingEndsTheThreads) {
  std::atomic<int> ran{0};
  {
    InOrderWorkers<int> workers(2);
    for (int i = 0; i < 50; ++i) {
      workers.submit([&ran, i] {
        std::this_thread::sleep_for(200us);
        ++ran;
        return i;
      });
    }
  }
  const int after = ran.load();
  std::this_thread::sleep_for(5ms);
  EXPECT_EQ(ran.load(), after);
  EXPECT_LE(after, 50);
}

}  // namespace
