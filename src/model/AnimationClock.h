#pragma once

#include <cstdint>
#include <functional>
#include <utility>

class DynamicNetwork;

// The ticks since the clock's last jump to a time stamp. The program has one
// shared by every clock (sharedTickCounter); a test can give a clock its own.
class TickCounter {
 public:
  explicit TickCounter(int32_t value = 0) : value_(value) {}
  int32_t value() const { return value_; }
  // One more tick; at the largest int it stays there rather than overflow.
  void advance();
  void reset() { value_ = 0; }

 private:
  int32_t value_;
};

// The tick counter of the whole process: every clock counts on it unless
// given another.
TickCounter& sharedTickCounter();

// Calls a clock's tick once, later, from the event loop: the clock's
// one-shot timer. The program's is a Qt timer; tests run the ticks by hand.
class TickScheduler {
 public:
  virtual ~TickScheduler() = default;
  // `tick` is called once, `seconds` from now (never sooner), unless the
  // scheduler's owner has gone by then.
  virtual void scheduleTick(double seconds, std::function<void()> tick) = 0;
};

// The animation clock: a chain of one-shot ticks, each moving the model on
// by 0.1 s or, every few ticks, to its next time stamp, with every time
// wrapped into the data's range.
//
// Each tick schedules the next one after the model has moved, so ticks never
// overlap or queue up behind a slow layout step. Every play starts a chain
// of its own; stop lets each pending tick end its chain.
class AnimationClock {
 public:
  explicit AnimationClock(TickScheduler& scheduler, TickCounter& ticks = sharedTickCounter());
  AnimationClock(const AnimationClock&) = delete;
  AnimationClock& operator=(const AnimationClock&) = delete;

  DynamicNetwork* model() const { return model_; }
  void setModel(DynamicNetwork* model) { model_ = model; }
  // Seconds between ticks; read when a tick is scheduled.
  float animationRate() const { return animationRate_; }
  void setAnimationRate(float rate) { animationRate_ = rate; }
  // Plain steps between two jumps, less one: k gives k + 1 steps then a
  // jump; below 0 every tick jumps.
  int32_t modelFrameSkip() const { return modelFrameSkip_; }
  void setModelFrameSkip(int32_t skip) { modelFrameSkip_ = skip; }
  // Called whenever the clock has moved the model, e.g. to redraw.
  void setTimeChangedHandler(std::function<void()> handler) { timeChanged_ = std::move(handler); }

  // Starts a chain of ticks, after checking that there is a data set to play
  // (a model with a path that is not empty); otherwise changes nothing.
  void play();
  void stop() { playing_ = false; }
  bool playing() const { return playing_; }
  // One tick: a step of 0.1 s or a jump to the next time stamp, then the
  // next tick is scheduled. A tick that finds no model or the clock stopped
  // ends its chain and changes nothing.
  void advanceTime();
  // Schedules one tick at the animation rate.
  void scheduleTick();
  // Wraps t into the model's time range and moves the model there.
  void setTime(double t);
  // The model's time, or 0 without a model.
  double time() const;

  const TickCounter& ticks() const { return ticks_; }

 private:
  TickScheduler& scheduler_;
  TickCounter& ticks_;
  std::function<void()> timeChanged_;
  DynamicNetwork* model_ = nullptr;
  float animationRate_ = 0.0003f;
  int32_t modelFrameSkip_ = 2;
  bool playing_ = false;
};
