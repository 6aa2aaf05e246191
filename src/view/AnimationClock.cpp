// The animation clock: a chain of one-shot timer ticks, each moving the
// model on by 0.1 s or, every few ticks, to its next time stamp.

#include <cstdint>
#include <limits>

#include "model/DynamicNetwork.h"
#include "platform/qt/OneShotTimer.h"
#include "view/DynamicNetworkOpenGLView.h"
#include "view/TimeWrap.h"

namespace {

// Ticks since the last jump, for the whole process (all views share it).
// Only a tick that does work changes it.
int32_t timer = 0;

}  // namespace

int32_t animationTickCounter() { return timer; }

void DynamicNetworkOpenGLView::play() {
  if (!model_) return;
  const std::optional<std::string>& path = model_->path();
  if (!path) return;
  if (*path == "") return;
  playing_ = true;
  advanceTime();
}

void DynamicNetworkOpenGLView::stop() { playing_ = false; }

// One tick. With modelFrameSkip k of 0 or more the counter runs 0, 1, ...,
// k + 1: k + 1 steps of 0.1 s, then one jump. A negative k jumps every tick.
void DynamicNetworkOpenGLView::advanceTime() {
  if (!model_ || !playing_) return;  // ends this chain

  double next = model_->time() + 0.1;
  const int32_t old = timer;
  // A frame skip at the largest int never lets the counter jump back; it
  // stops there rather than overflow.
  timer = old == std::numeric_limits<int32_t>::max() ? old : old + 1;
  if (old > modelFrameSkip_) {
    timer = 0;
    next = model_->nextTimeInterval();
  }
  setTime(next);

  // Scheduled last, after the model has moved: ticks never overlap or queue
  // up behind a slow layout step.
  scheduleTick();
}

void DynamicNetworkOpenGLView::scheduleTick() {
  scheduleOneShot(static_cast<double>(animationRate_), this, [this] { advanceTime(); });
}

void DynamicNetworkOpenGLView::setTime(double t) {
  if (!model_) return;
  model_->setTime(wrapTime(t, model_->minTime(), model_->maxTime()));
  update();
}

double DynamicNetworkOpenGLView::time() const { return model_ ? model_->time() : 0.0; }
