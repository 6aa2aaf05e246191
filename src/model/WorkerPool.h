#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// A few threads that run the parts of one job beside the calling thread,
// for passes whose parts are independent: every part writes only what it
// owns, so which thread runs a part never changes a result. The threads
// start on first use, wait a little between the jobs of one burst (the
// steps of a tick follow each other closely) and then sleep.
class WorkerPool {
 public:
  // `threads` counts the calling thread: a pool of 1 runs every part inline.
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // One thread per core, at most 16; what the program's models share.
  static WorkerPool& shared();

  unsigned threads() const { return threads_; }

  // Runs job(part) for every part in [0, parts) and returns when all are
  // done. Jobs from several threads at once take turns.
  void run(unsigned parts, const std::function<void(unsigned)>& job);

 private:
  void start();
  // `seen` is the count of wake-ups when the thread was made, so that a
  // job or the end that comes before the thread runs is not missed.
  void serve(uint32_t seen);
  // Takes and runs parts of the job of `generation` while there are any.
  void work(uint32_t generation);
  // Wakes the threads that sleep on `word` (a counter of this pool), if
  // any thread sleeps at all.
  void wakeSleepers(std::atomic<uint32_t>& word);

  const unsigned threads_;
  std::mutex runMutex_;  // one job at a time
  std::vector<std::thread> workers_;
  // Each counter the threads write has a cache line of its own, so that
  // taking a part does not slow down the threads that only read the others.
  // The generation of the job in the high half, the next part to take in
  // the low half: a thread can take a part of the job it woke for and
  // never one of a later job.
  alignas(64) std::atomic<uint64_t> ticket_{0};
  alignas(64) std::atomic<uint32_t> pending_{0};  // parts of the current job not done
  alignas(64) std::atomic<uint32_t> wakeups_{0};  // bumped with every job, and at the end
  std::atomic<uint32_t> parts_{0};
  std::atomic<bool> stopping_{false};
  const std::function<void(unsigned)>* job_ = nullptr;
  // How many threads sleep (on wakeups_ or on pending_) once they have
  // waited long enough. A sleeper counts itself before it looks at the word
  // it sleeps on, and whoever changes the word looks at the count after the
  // change, so one of the two always sees the other.
  alignas(64) std::atomic<uint32_t> sleepers_{0};
};

// The half-open range of part `part` when [0, count) is cut into `parts`
// ranges as equal as whole items allow.
inline std::pair<size_t, size_t> partRange(size_t count, unsigned parts, unsigned part) {
  return {count * part / parts, count * (part + 1) / parts};
}

// How many parts to cut `work` items into: about one per `grain` items, at
// least 1 and at most `limit`.
inline unsigned partsFor(size_t work, size_t grain, unsigned limit) {
  const size_t wanted = grain == 0 ? limit : work / grain;
  if (wanted < 1) return 1;
  return wanted < limit ? static_cast<unsigned>(wanted) : limit;
}
