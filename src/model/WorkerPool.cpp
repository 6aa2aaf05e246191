#include "model/WorkerPool.h"

#include <algorithm>
#include <chrono>
#include <climits>
#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

void relax() {
#if defined(__SSE2__)
  _mm_pause();
#endif
}

// How long a thread waits for more work before it goes to sleep: long
// enough to bridge the gap between two steps of a tick, short enough not to
// burn a core between ticks. (A pause instruction lasts from a few to over
// a hundred cycles, depending on the processor, so the clock decides.)
constexpr auto kSpinTime = std::chrono::microseconds(50);

// Spins until done() or the spin time is up; true when done.
template <typename Done>
bool spinUntil(Done&& done) {
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (done()) return true;
      relax();
    }
    if (std::chrono::steady_clock::now() >= until) return done();
  }
}

// Sleeps while `word` holds `expected` (it may also return early). On Linux
// straight on the kernel's futex, which checks the word and goes to sleep in
// one step: no wake-up can fall in between, and a wake-up costs no lock.
void sleepWhile(std::atomic<uint32_t>& word, uint32_t expected) {
#if defined(__linux__)
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr,
          nullptr, 0);
#else
  word.wait(expected);
#endif
}

void wakeAll(std::atomic<uint32_t>& word) {
#if defined(__linux__)
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
          nullptr, 0);
#else
  word.notify_all();
#endif
}

// Sleeps until `word` no longer holds `expected`; see sleepers_.
void sleepUntilChanged(std::atomic<uint32_t>& sleepers, std::atomic<uint32_t>& word,
                       uint32_t expected) {
  sleepers.fetch_add(1);
  while (word.load() == expected) sleepWhile(word, expected);
  sleepers.fetch_sub(1);
}

// A part number beyond any job's parts.
constexpr uint32_t kNoPart = 0xFFFFFFFFu;

}  // namespace

WorkerPool::WorkerPool(unsigned threads) : threads_(std::max(1u, threads)) {}

WorkerPool::~WorkerPool() {
  stopping_.store(true);
  wakeups_.fetch_add(1);
  wakeSleepers(wakeups_);
  for (std::thread& worker : workers_) worker.join();
}

WorkerPool& WorkerPool::shared() {
  static WorkerPool pool(std::min(16u, std::max(1u, std::thread::hardware_concurrency())));
  return pool;
}

void WorkerPool::start() {
  const uint32_t seen = wakeups_.load();
  for (unsigned i = 1; i < threads_; ++i) workers_.emplace_back([this, seen] { serve(seen); });
}

void WorkerPool::wakeSleepers(std::atomic<uint32_t>& word) {
  if (sleepers_.load() != 0) wakeAll(word);
}

void WorkerPool::run(unsigned parts, const std::function<void(unsigned)>& job) {
  if (parts == 0) return;
  if (parts == 1 || threads_ == 1) {
    for (unsigned part = 0; part < parts; ++part) job(part);
    return;
  }
  std::lock_guard<std::mutex> turn(runMutex_);
  if (workers_.empty()) start();

  // First the ticket of the new generation with no part to take: a thread
  // that still holds a ticket of the job before can no longer take one
  // (its exchange fails), not even past that job's end with this job's
  // count of parts, which would run that part twice.
  const uint32_t generation = static_cast<uint32_t>(ticket_.load() >> 32) + 1;
  ticket_.store((static_cast<uint64_t>(generation) << 32) | kNoPart);
  job_ = &job;
  parts_.store(parts);
  pending_.store(parts);
  ticket_.store(static_cast<uint64_t>(generation) << 32);  // publishes job_ and parts_
  wakeups_.fetch_add(1);
  wakeSleepers(wakeups_);

  work(generation);
  if (!spinUntil([&] { return pending_.load() == 0; })) {
    for (uint32_t left = pending_.load(); left != 0; left = pending_.load()) {
      sleepUntilChanged(sleepers_, pending_, left);
    }
  }
  job_ = nullptr;
}

void WorkerPool::work(uint32_t generation) {
  uint64_t ticket = ticket_.load();
  for (;;) {
    if (static_cast<uint32_t>(ticket >> 32) != generation) return;
    const uint32_t part = static_cast<uint32_t>(ticket);
    if (part >= parts_.load()) return;
    if (!ticket_.compare_exchange_weak(ticket, ticket + 1)) continue;
    (*job_)(part);
    if (pending_.fetch_sub(1) == 1) wakeSleepers(pending_);
    ticket = ticket_.load();
  }
}

void WorkerPool::serve(uint32_t seen) {
  for (;;) {
    if (!spinUntil([&] { return wakeups_.load() != seen; })) {
      sleepUntilChanged(sleepers_, wakeups_, seen);
    }
    seen = wakeups_.load();
    if (stopping_.load()) return;
    work(static_cast<uint32_t>(ticket_.load() >> 32));
  }
}
