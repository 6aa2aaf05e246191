#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <unordered_map>

#include "model/AnimationClock.h"
#include "platform/qt/OneShotTimer.h"

// The animation clock's one-shot timer in the program: a Qt timer per
// pending tick, a child of the context object (the view), so that it is
// dropped unfired when the view goes first; cancelled ones are dropped too.
class OneShotTickScheduler : public TickScheduler {
 public:
  explicit OneShotTickScheduler(QObject* context,
                                OneShotTimerCount& count = sharedOneShotTimerCount())
      : context_(context), count_(count) {}

  TickTimerId scheduleTick(double seconds, std::function<void()> tick) override;
  void cancelTick(TickTimerId id) override;
  // Qt timers wait whole milliseconds.
  double resolution() const override { return 0.001; }

 private:
  QObject* context_;
  OneShotTimerCount& count_;
  std::unordered_map<TickTimerId, QPointer<CancellableOneShot>> timers_;
  TickTimerId nextId_ = 1;
};
