/*
 * Moves the model's time on: tick() works out the next time and tickTo() is given one, setTime()
 * wraps it into the model's range, and then the handler runs.
 */
#include "model/Playback.h"

#include <cmath>
#include <optional>
#include <string>

#include "model/DynamicNetwork.h"
#include "model/TimeWrap.h"

void Playback::setSpeed(double dataSecondsPerSecond) {
  // The finite test is needed beside the comparison, because infinity is above 0 too.
  speed_ = std::isfinite(dataSecondsPerSecond) && dataSecondsPerSecond > 0.0 ? dataSecondsPerSecond
                                                                              : 0.0;
}

bool Playback::play() {
  if (!model_) return false;
  const std::optional<std::string>& path = model_->path();
  if (!path) return false;
  if (*path == "") return false;
  playing_ = true;
  return true;
}

bool Playback::tick() {
  if (!model_ || !playing_) return false;
  double next;
  if (paced()) {
    next = model_->time() + speed_ * static_cast<double>(animationRate_);
  } else {
    next = model_->time() + 0.1;
    const int32_t before = ticks_.value();
    ticks_.advance();
    // The count before the advance decides: with a skip of 2, counts 0, 1 and 2 step and 3 jumps.
    if (before > modelFrameSkip_) {
      ticks_.reset();
      next = model_->nextTimeInterval();
    }
  }
  setTime(next);
  if (ticked_) ticked_();
  return true;
}

bool Playback::tickTo(double t) {
  if (!model_ || !playing_) return false;
  setTime(t);
  if (ticked_) ticked_();
  return true;
}

void Playback::setTime(double t) {
  if (!model_) return;
  model_->setTime(wrapTime(t, model_->minTime(), model_->maxTime()));
}

double Playback::time() const { return model_ ? model_->time() : 0.0; }
