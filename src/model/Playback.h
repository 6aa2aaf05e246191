#pragma once

#include <cstdint>
#include <functional>

#include "model/TickCounter.h"

class DynamicNetwork;

// Playing the network through time, one tick at a time: the rule of a
// tick and the state it reads (the model, whether it plays, the frame skip,
// the pace). Something else says when a tick comes: the window's timers
// (model/AnimationClock.h) or a recording, which calls tick() itself.
//
// A tick, by the clock of stamps (no speed, the default): the model's time
// plus 0.1 s, or on every (modelFrameSkip + 2)-th tick the next time stamp
// (with modelFrameSkip k of 0 or more the tick counter runs 0, 1, ..., k + 1:
// k + 1 steps, then a jump; below 0 every tick jumps). Paced in data time
// (a speed D, data seconds per second of playback): the model's time plus
// D × animationRate, never a jump, and the tick counter stands. Either way
// the time is wrapped into the data's range and handed to the model, which
// runs the layout steps of any move forward.
class Playback {
 public:
  explicit Playback(TickCounter& ticks = sharedTickCounter()) : ticks_(ticks) {}
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  DynamicNetwork* model() const { return model_; }
  void setModel(DynamicNetwork* model) { model_ = model; }
  // Seconds between two ticks of playback; with a speed, a tick moves the
  // data's time on by speed × this.
  float animationRate() const { return animationRate_; }
  void setAnimationRate(float rate) { animationRate_ = rate; }
  int32_t modelFrameSkip() const { return modelFrameSkip_; }
  void setModelFrameSkip(int32_t skip) { modelFrameSkip_ = skip; }
  // Data seconds per second of playback; 0 (the default, and anything
  // that is not a finite number above 0) keeps the clock of stamps.
  double speed() const { return speed_; }
  void setSpeed(double dataSecondsPerSecond);
  bool paced() const { return speed_ > 0.0; }

  // Starts playing after checking that there is a data set to play (a
  // model with a path that is not empty); false, changing nothing, when
  // there is none.
  bool play();
  void stop() { playing_ = false; }
  bool playing() const { return playing_; }

  // One tick now; false (nothing changed) without a model or when stopped.
  bool tick();
  // A tick that moves to `t` (wrapped into the data's range) in place of
  // the rule's next time: for a recording paced in data time, whose frame
  // times are worked out from the frame's number. False as tick().
  bool tickTo(double t);
  // Wraps t into the model's time range and moves the model there.
  void setTime(double t);
  // The model's time, or 0 without a model.
  double time() const;

  const TickCounter& ticks() const { return ticks_; }
  // Called after every tick that did work.
  void setTickHandler(std::function<void()> handler) { ticked_ = std::move(handler); }

 private:
  TickCounter& ticks_;
  std::function<void()> ticked_;
  DynamicNetwork* model_ = nullptr;
  float animationRate_ = 0.0003f;
  int32_t modelFrameSkip_ = 2;
  double speed_ = 0.0;
  bool playing_ = false;
};
