#include "model/AnimationClock.h"

#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "model/DynamicNetwork.h"
#include "model/TimeWrap.h"

void TickCounter::advance() {
  if (value_ != std::numeric_limits<int32_t>::max()) ++value_;
}

TickCounter& sharedTickCounter() {
  static TickCounter counter;  // main thread only, as every timer of the program
  return counter;
}

AnimationClock::AnimationClock(TickScheduler& scheduler, TickCounter& ticks)
    : scheduler_(scheduler), ticks_(ticks) {}

void AnimationClock::play() {
  if (!model_) return;
  const std::optional<std::string>& path = model_->path();
  if (!path) return;
  if (*path == "") return;
  playing_ = true;
  advanceTime();
}

// With modelFrameSkip k of 0 or more the counter runs 0, 1, ..., k + 1:
// k + 1 steps of 0.1 s, then one jump. A negative k jumps every tick.
void AnimationClock::advanceTime() {
  if (!model_ || !playing_) return;  // ends this chain

  double next = model_->time() + 0.1;
  const int32_t before = ticks_.value();
  ticks_.advance();
  if (before > modelFrameSkip_) {
    ticks_.reset();
    next = model_->nextTimeInterval();
  }
  setTime(next);

  // Scheduled last, after the model has moved.
  scheduleTick();
}

void AnimationClock::scheduleTick() {
  scheduler_.scheduleTick(static_cast<double>(animationRate_), [this] { advanceTime(); });
}

void AnimationClock::setTime(double t) {
  if (!model_) return;
  model_->setTime(wrapTime(t, model_->minTime(), model_->maxTime()));
  if (timeChanged_) timeChanged_();
}

double AnimationClock::time() const { return model_ ? model_->time() : 0.0; }
