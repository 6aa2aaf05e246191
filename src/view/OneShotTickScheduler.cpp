/*
 * Keeps each pending tick's timer under a fresh id until it fires or is cancelled.
 */
#include "view/OneShotTickScheduler.h"

#include <utility>

TickTimerId OneShotTickScheduler::scheduleTick(double seconds, std::function<void()> tick) {
  const TickTimerId id = nextId_++;
  auto* timer = new CancellableOneShot(
      seconds, context_,
      [this, id, tick = std::move(tick)] {
        // The entry goes first, so the tick finds its own id already retired.
        timers_.erase(id);
        tick();
      },
      count_);
  timers_.emplace(id, timer);
  return id;
}

void OneShotTickScheduler::cancelTick(TickTimerId id) {
  const auto found = timers_.find(id);
  if (found == timers_.end()) return;
  if (found->second) found->second->cancel();
  timers_.erase(found);
}
