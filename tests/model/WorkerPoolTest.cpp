#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "model/WorkerPool.h"

// Each part of every job runs exactly once, whether the threads are still
// starting, spinning between jobs or asleep; and a pool ends (no thread left
// waiting) whenever it is destroyed: right after its first job, before its
// threads have even started, or while they sleep. A lost wake-up shows as a
// part not run or a test that never ends.
TEST(WorkerPool, RunsEveryPartOnceAndEndsWhateverItsThreadsAreDoing) {
  struct Case {
    unsigned threads, parts, jobs;
    std::chrono::milliseconds pause;  // between jobs and before the end
  };
  const Case cases[] = {
      {4, 8, 1, std::chrono::milliseconds(0)},  {4, 3, 2, std::chrono::milliseconds(0)},
      {3, 64, 3, std::chrono::milliseconds(2)}, {2, 2, 2, std::chrono::milliseconds(2)},
      {1, 5, 2, std::chrono::milliseconds(0)},
  };
  for (const Case& c : cases) {
    for (int round = 0; round < 20; ++round) {
      WorkerPool pool(c.threads);
      for (unsigned job = 0; job < c.jobs; ++job) {
        std::vector<std::atomic<int>> runs(c.parts);
        pool.run(c.parts, [&](unsigned part) { runs[part].fetch_add(1); });
        for (unsigned part = 0; part < c.parts; ++part) {
          ASSERT_EQ(runs[part].load(), 1) << c.threads << " threads, part " << part;
        }
        std::this_thread::sleep_for(c.pause);
      }
    }
  }
}

// A job whose parts take long enough that the caller goes to sleep waiting
// for them is still seen to its end.
TEST(WorkerPool, CallerWaitingLongForPartsIsWokenWhenTheyEnd) {
  WorkerPool pool(4);
  std::atomic<int> done{0};
  for (int job = 0; job < 3; ++job) {
    pool.run(4, [&](unsigned) {
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      done.fetch_add(1);
    });
    EXPECT_EQ(done.load(), 4 * (job + 1));
  }
}

// Jobs right after each other, each with more parts than the one before: a
// thread still holding a ticket of the job before must not take a part of
// the new one (the part would then run twice, and the count of parts left
// would fall below zero: the caller would wait forever).
TEST(WorkerPool, AThreadLateFromOneJobTakesNoPartOfTheNext) {
  WorkerPool pool(15);
  std::vector<std::atomic<int>> runs(64);
  for (int job = 0; job < 20000; ++job) {
    const unsigned parts = job % 2 == 0 ? 2 : 64;
    for (unsigned part = 0; part < parts; ++part) runs[part].store(0);
    pool.run(parts, [&](unsigned part) { runs[part].fetch_add(1); });
    for (unsigned part = 0; part < parts; ++part) {
      ASSERT_EQ(runs[part].load(), 1) << "job " << job << ", part " << part;
    }
  }
}
