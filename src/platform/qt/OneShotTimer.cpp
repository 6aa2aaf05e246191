#include "platform/qt/OneShotTimer.h"

#include <climits>
#include <cmath>
#include <utility>

namespace {

// Milliseconds by which an interval may exceed a whole count and still wait
// just that count: a nanosecond, far below anything a timer can resolve, far
// above the rounding of seconds * 1000 or of a float rate widened to double.
constexpr double kToleranceMilliseconds = 1e-6;

}  // namespace

int oneShotIntervalMilliseconds(double seconds) {
  if (!(seconds > 0.0)) return 0;  // zero, negative or NaN
  const double milliseconds = std::ceil(seconds * 1000.0 - kToleranceMilliseconds);
  if (milliseconds >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (milliseconds <= 0.0) return 0;  // within the tolerance of 0
  return static_cast<int>(milliseconds);
}

OneShotTimerCount& sharedOneShotTimerCount() {
  static OneShotTimerCount count;  // main thread only, as every timer of the program
  return count;
}

int pendingOneShotTimers() { return sharedOneShotTimerCount().pending(); }

OneShotPendingTimer::OneShotPendingTimer(OneShotTimerCount& count) : count_(count) {
  ++count_.pending_;
}

OneShotPendingTimer::~OneShotPendingTimer() {
  if (counted_) --count_.pending_;
}

void OneShotPendingTimer::fired() {
  if (counted_) --count_.pending_;
  counted_ = false;
}

CancellableOneShot::CancellableOneShot(double seconds, QObject* context,
                                       std::function<void()> action, OneShotTimerCount& count)
    : QTimer(context), pending_(count), action_(std::move(action)) {
  setSingleShot(true);
  setTimerType(Qt::PreciseTimer);  // coarse timers may fire up to 5 % early
  connect(this, &QTimer::timeout, this, [this] { fire(); });
  start(oneShotIntervalMilliseconds(seconds));
}

void CancellableOneShot::cancel() {
  stop();
  pending_.fired();
  action_ = nullptr;
  deleteLater();
}

void CancellableOneShot::fire() {
  // Counted no more before the action runs, so that a successor the action
  // schedules is counted on its own.
  pending_.fired();
  std::function<void()> action = std::move(action_);
  action_ = nullptr;
  deleteLater();
  if (action) action();
}
