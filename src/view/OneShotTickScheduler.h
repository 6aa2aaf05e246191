#pragma once

#include <QObject>

#include <functional>

#include "model/AnimationClock.h"
#include "platform/qt/OneShotTimer.h"

// The animation clock's one-shot timer in the program: a Qt timer per tick,
// dropped unfired when the context object (the view) goes first.
class OneShotTickScheduler : public TickScheduler {
 public:
  explicit OneShotTickScheduler(const QObject* context,
                                OneShotTimerCount& count = sharedOneShotTimerCount())
      : context_(context), count_(count) {}

  void scheduleTick(double seconds, std::function<void()> tick) override;

 private:
  const QObject* context_;
  OneShotTimerCount& count_;
};
