#include "app/BackgroundLoad.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>


struct BackgroundLoad::Shared {
  LoadControl control;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  bool detached = false;
  LoadedDataSet result;
  std::function<void()> finished;  // cleared, under the lock, when the owner goes
  std::function<void()> progressed;  // the same
};

namespace {

std::atomic<int> unfinishedDetachedLoads{0};

}  // namespace

int BackgroundLoad::unfinishedLoads() { return unfinishedDetachedLoads.load(); }

BackgroundLoad::BackgroundLoad(std::string path, size_t readLimit, ReadOptions options,
                               std::function<void()> finished, std::function<void()> progressed)
    : path_(std::move(path)), shared_(std::make_shared<Shared>()) {
  shared_->finished = std::move(finished);
  if (progressed) {
    shared_->progressed = std::move(progressed);
    // Called on the loading thread, which holds `shared` while it runs.
    Shared* shared = shared_.get();
    shared_->control.setProgressListener([shared] {
      const std::lock_guard<std::mutex> lock(shared->mutex);
      if (shared->progressed) shared->progressed();
    });
  }
  // The local zone is looked up here, on the watching thread, as the load
  // starts: the loading thread reads no TZ of its own.
  if (!options.zone) options.zone = TimeZone::local();
  thread_ = std::thread([shared = shared_, path = path_, readLimit, options] {
    // The install runs on the watching thread, between its events: all of
    // the pipeline that needs no model runs here, the dump too, so that it
    // stays short.
    LoadedDataSet result = readDataSet(path, readLimit, shared->control, options);
    const std::lock_guard<std::mutex> lock(shared->mutex);
    shared->result = std::move(result);
    shared->done = true;
    if (shared->detached) --unfinishedDetachedLoads;
    shared->ended.notify_all();
    if (shared->finished) shared->finished();
  });
}

BackgroundLoad::~BackgroundLoad() {
  shared_->control.cancel();
  bool done = false;
  {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->finished = nullptr;  // its owner hears of this load no more
    shared_->progressed = nullptr;
    // A load asked to stop mostly ends at once; a moment's wait lets it be
    // joined, and not waited for any longer than that.
    done = shared_->ended.wait_for(lock, std::chrono::milliseconds(200), [this] { return shared_->done; });
    if (!done) {
      shared_->detached = true;
      ++unfinishedDetachedLoads;
    }
  }
  if (done) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

void BackgroundLoad::cancel() { shared_->control.cancel(); }

bool BackgroundLoad::finished() const {
  const std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->done;
}

LoadedDataSet BackgroundLoad::take() {
  const std::lock_guard<std::mutex> lock(shared_->mutex);
  // A load cancelled before it is taken is never installed, also when its
  // thread had already finished reading.
  if (!shared_->done || shared_->control.cancelled()) return LoadedDataSet::cancelledLoad();
  LoadedDataSet result = std::move(shared_->result);
  shared_->result = LoadedDataSet::cancelledLoad();
  return result;
}

uint64_t BackgroundLoad::bytesRead() const { return shared_->control.bytesRead(); }
uint64_t BackgroundLoad::bytesTotal() const { return shared_->control.bytesTotal(); }
uint64_t BackgroundLoad::recordsTaken() const { return shared_->control.recordsTaken(); }
