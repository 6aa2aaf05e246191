#pragma once

#include <QObject>
#include <QTimer>

#include <memory>
#include <utility>

// One-shot timers: exactly one later call of an action from the event loop,
// never sooner than the interval asked for. The caller keeps no handle and
// cancels nothing; a timer whose context object is destroyed first simply
// never fires.

// The whole milliseconds to wait for `seconds`: the smallest count of
// milliseconds that is not shorter than the interval (exactly, not just after
// rounding the product). Zero, negative and NaN intervals give 0; intervals
// beyond the timer's range give its largest value.
int oneShotIntervalMilliseconds(double seconds);

// One-shot timers scheduled and not yet fired or dropped, in the whole
// process. Lets a caller see how many chains of timers are still going.
int pendingOneShotTimers();

namespace oneshot_detail {

// Counts one timer among the pending ones from its scheduling until it
// fires, or until Qt drops it unfired (its context object went away).
class PendingTimer {
 public:
  PendingTimer();
  ~PendingTimer();
  PendingTimer(const PendingTimer&) = delete;
  PendingTimer& operator=(const PendingTimer&) = delete;
  void fired();

 private:
  bool counted_ = true;
};

}  // namespace oneshot_detail

// Calls `action()` once, from the event loop, `seconds` after now (rounded
// up to whole milliseconds), unless `context` is destroyed before then.
template <typename Action>
void scheduleOneShot(double seconds, const QObject* context, Action action) {
  // A precise timer: coarse timers may fire up to 5 % early, which would be
  // sooner than asked. The timer stops counting as pending before the action
  // runs, so that a successor the action schedules is counted on its own.
  auto pending = std::make_shared<oneshot_detail::PendingTimer>();
  QTimer::singleShot(oneShotIntervalMilliseconds(seconds), Qt::PreciseTimer, context,
                     [pending, action = std::move(action)]() mutable {
                       pending->fired();
                       action();
                     });
}
