#include "model/WorkerPool.h"

#include <algorithm>
#include <chrono>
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

}  // namespace

WorkerPool::WorkerPool(unsigned threads) : threads_(std::max(1u, threads)) {}

WorkerPool::~WorkerPool() {
  stopping_.store(true);
  wakeups_.fetch_add(1);
  wakeups_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

WorkerPool& WorkerPool::shared() {
  static WorkerPool pool(std::min(16u, std::max(1u, std::thread::hardware_concurrency())));
  return pool;
}

void WorkerPool::start() {
  for (unsigned i = 1; i < threads_; ++i) workers_.emplace_back([this] { serve(); });
}

void WorkerPool::run(unsigned parts, const std::function<void(unsigned)>& job) {
  if (parts == 0) return;
  if (parts == 1 || threads_ == 1) {
    for (unsigned part = 0; part < parts; ++part) job(part);
    return;
  }
  std::lock_guard<std::mutex> turn(runMutex_);
  if (workers_.empty()) start();

  job_ = &job;
  parts_.store(parts);
  pending_.store(parts);
  const uint32_t generation = static_cast<uint32_t>(ticket_.load() >> 32) + 1;
  ticket_.store(static_cast<uint64_t>(generation) << 32);  // publishes job_ and parts_
  wakeups_.fetch_add(1);
  wakeups_.notify_all();

  work(generation);
  if (!spinUntil([&] { return pending_.load() == 0; })) {
    for (uint32_t left = pending_.load(); left != 0; left = pending_.load()) pending_.wait(left);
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
    if (pending_.fetch_sub(1) == 1) pending_.notify_all();
    ticket = ticket_.load();
  }
}

void WorkerPool::serve() {
  uint32_t seen = wakeups_.load();
  for (;;) {
    if (!spinUntil([&] { return wakeups_.load() != seen; })) wakeups_.wait(seen);
    seen = wakeups_.load();
    if (stopping_.load()) return;
    work(static_cast<uint32_t>(ticket_.load() >> 32));
  }
}
