#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// A few threads of its own that run jobs beside the caller and give their
// results back in the order the jobs were handed in, whichever finishes
// first: for work done frame by frame (encoding pictures) whose output must
// come out in sequence. The threads start with the first jobs; they go when
// the object goes, after finishing the jobs they run (the others are
// dropped, and so are results not taken).
template <typename Result>
class InOrderWorkers {
 public:
  explicit InOrderWorkers(unsigned threads) : threads_(threads < 1 ? 1 : threads) {}
  ~InOrderWorkers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    workReady_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }
  InOrderWorkers(const InOrderWorkers&) = delete;
  InOrderWorkers& operator=(const InOrderWorkers&) = delete;

  unsigned threads() const { return threads_; }

  // Queues a job; never waits.
  void submit(std::function<Result()> job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(Slot{std::move(job), std::nullopt, false});
      ++waiting_;
      if (workers_.size() < threads_ && workers_.size() < waiting_ + running_) {
        workers_.emplace_back([this] { serve(); });
      }
    }
    workReady_.notify_one();
  }

  // Jobs handed in whose results have not been taken.
  size_t pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return jobs_.size();
  }

  // The result of the oldest job not taken yet, once it is done; waits for
  // it. No value when no job is pending.
  std::optional<Result> takeNext() { return take(true); }
  // The same without waiting: no value unless the oldest job is done.
  std::optional<Result> takeIfDone() { return take(false); }

 private:
  struct Slot {
    std::function<Result()> job;
    std::optional<Result> result;
    bool started;
  };

  std::optional<Result> take(bool wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wait) {
      resultReady_.wait(lock, [this] { return jobs_.empty() || jobs_.front().result.has_value(); });
    }
    if (jobs_.empty() || !jobs_.front().result) return std::nullopt;
    std::optional<Result> result = std::move(jobs_.front().result);
    jobs_.pop_front();
    return result;
  }

  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      workReady_.wait(lock, [this] { return stopping_ || waiting_ > 0; });
      if (stopping_) return;
      // The oldest job that no thread has started. Slots only leave from
      // the front once done, so the one found stays where it is while it
      // runs (a deque keeps its elements in place when either end changes).
      Slot* slot = nullptr;
      for (Slot& candidate : jobs_) {
        if (!candidate.started) {
          slot = &candidate;
          break;
        }
      }
      slot->started = true;
      --waiting_;
      ++running_;
      std::function<Result()> job = std::move(slot->job);
      lock.unlock();
      Result result = job();
      lock.lock();
      slot->result = std::move(result);
      --running_;
      resultReady_.notify_all();
    }
  }

  const unsigned threads_;
  mutable std::mutex mutex_;
  std::condition_variable workReady_;
  std::condition_variable resultReady_;
  std::deque<Slot> jobs_;  // oldest first, until its result is taken
  size_t waiting_ = 0;     // jobs no thread has started
  size_t running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};
