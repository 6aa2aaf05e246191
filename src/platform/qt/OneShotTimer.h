#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

// One-shot timers: exactly one later call of an action from the event loop,
// never sooner than the interval asked for. The caller keeps no handle and
// cancels nothing; a timer whose context object is destroyed first simply
// never fires.

// The whole milliseconds to wait for `seconds`: the interval rounded up to
// whole milliseconds, with a tolerance of a nanosecond so that an interval
// that is a whole count of milliseconds but for the rounding of a binary
// fraction (0.001 s, 0.05 s) waits just that count. Zero, negative and NaN
// intervals give 0; intervals beyond the timer's range give its largest
// value.
int oneShotIntervalMilliseconds(double seconds);

// One-shot timers scheduled and not yet fired or dropped. The program counts
// every timer on one shared count (sharedOneShotTimerCount); a test can count
// its own on a count of its own, which must outlive its timers.
class OneShotTimerCount {
 public:
  int pending() const { return pending_; }

 private:
  friend class OneShotPendingTimer;
  int pending_ = 0;
};

// The count every timer goes on unless given another.
OneShotTimerCount& sharedOneShotTimerCount();

// One-shot timers pending in the whole process, on the shared count. Lets a
// caller see how many chains of timers are still going.
int pendingOneShotTimers();

// Counts one timer among the pending ones from its scheduling until it
// fires, or until Qt drops it unfired (its context object went away).
class OneShotPendingTimer {
 public:
  explicit OneShotPendingTimer(OneShotTimerCount& count);
  ~OneShotPendingTimer();
  OneShotPendingTimer(const OneShotPendingTimer&) = delete;
  OneShotPendingTimer& operator=(const OneShotPendingTimer&) = delete;
  void fired();

 private:
  OneShotTimerCount& count_;
  bool counted_ = true;
};

// Calls `action()` once, from the event loop, `seconds` after now (rounded
// up to whole milliseconds), unless `context` is destroyed before then. The
// timer is pending on `count` until then.
template <typename Action>
void scheduleOneShot(double seconds, const QObject* context, Action action,
                     OneShotTimerCount& count = sharedOneShotTimerCount()) {
  // A precise timer: coarse timers may fire up to 5 % early, which would be
  // sooner than asked. The timer stops counting as pending before the action
  // runs, so that a successor the action schedules is counted on its own.
  auto pending = std::make_shared<OneShotPendingTimer>(count);
  QTimer::singleShot(oneShotIntervalMilliseconds(seconds), Qt::PreciseTimer, context,
                     [pending, action = std::move(action)]() mutable {
                       pending->fired();
                       action();
                     });
}

// A one-shot timer that can also be dropped unfired: a child of `context`
// (so it never fires once the context is gone), pending on `count` from its
// start until it fires or is cancelled. It deletes itself after firing or
// being cancelled; hold it through a QPointer.
class CancellableOneShot : public QTimer {
 public:
  CancellableOneShot(double seconds, QObject* context, std::function<void()> action,
                     OneShotTimerCount& count = sharedOneShotTimerCount());
  // Stops the timer; it counts as pending no more and never fires.
  void cancel();

 private:
  void fire();

  OneShotPendingTimer pending_;
  std::function<void()> action_;
};
