#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "model/Playback.h"
#include "model/TickCounter.h"

class DynamicNetwork;

// Identifies one pending timer of a TickScheduler.
using TickTimerId = uint64_t;

// Calls a clock's tick once, later, from the event loop: the clock's
// one-shot timer. The program's is a Qt timer; tests run the ticks by hand.
class TickScheduler {
 public:
  virtual ~TickScheduler() = default;
  // `tick` is called once, `seconds` from now (never sooner), unless the
  // timer is cancelled or the scheduler's owner has gone by then.
  virtual TickTimerId scheduleTick(double seconds, std::function<void()> tick) = 0;
  // Drops a pending timer unfired; an id that has fired or is unknown is
  // passed over.
  virtual void cancelTick(TickTimerId id) = 0;
  // The finest wait the timers can keep, in seconds: a Qt timer waits whole
  // milliseconds. The clock asks for that much less and waits the rest
  // itself, so that a tick is not late by up to a whole resolution.
  virtual double resolution() const { return 0.0; }
};

// The time the clock measures its intervals on: seconds on a monotonic
// clock, and a wait within one timer event.
class TickTime {
 public:
  virtual ~TickTime() = default;
  virtual double now() = 0;
  // Returns once now() has reached t, or at once when this time source
  // cannot wait (a time that stands still).
  virtual void sleepUntil(double t) = 0;
};

// std::chrono::steady_clock; sleeps to just before t, then spins the last
// tens of microseconds, as a sleep of the system wakes late by about that.
TickTime& steadyTickTime();

// A time that stands still at 0 and cannot wait: every timer event runs the
// one tick that fell due, and the next is asked for at the animation rate,
// a plain chain of one-shot timers. The clock's default.
TickTime& stoppedTickTime();

// The animation clock: a chain of one-shot ticks, each one tick of its
// playback (model/Playback.h): the model moved on by 0.1 s or, every few
// ticks, to its next time stamp (or, paced in data time, by the speed times
// the rate), with every time wrapped into the data's range.
//
// Each tick's successor falls due animationRate seconds after the end of the
// tick's own work, so ticks never overlap or queue up behind a slow layout
// step. Every play starts a chain of its own; stop lets each pending tick
// end its chain.
//
// The timers of an event loop wait whole milliseconds at best, far longer
// than the default rate of 0.3 ms. So one timer event runs every tick of its
// chain that falls due within the tick budget (a few milliseconds), each
// animationRate after the end of the one before on the time source, waiting
// in between where the wait is shorter than the timers' resolution (a
// longer one is left to a timer), and then reports the move once (one
// redraw for the lot). The
// rule of each tick and the counter stay exactly as they are per tick; only
// how many ticks one timer event runs differs. A tick whose work alone takes
// longer than the budget runs on its own in its event.
class AnimationClock {
 public:
  explicit AnimationClock(TickScheduler& scheduler, TickCounter& ticks = sharedTickCounter(),
                          TickTime& time = stoppedTickTime());
  ~AnimationClock();
  AnimationClock(const AnimationClock&) = delete;
  AnimationClock& operator=(const AnimationClock&) = delete;

  DynamicNetwork* model() const { return playback_.model(); }
  void setModel(DynamicNetwork* model) { playback_.setModel(model); }
  // Seconds from the end of one tick to the next. A new rate takes effect at
  // once: every pending tick falls due at the new rate after the end of the
  // tick before it (at once, when that is past).
  float animationRate() const { return playback_.animationRate(); }
  void setAnimationRate(float rate);
  // Plain steps between two jumps, less one: k gives k + 1 steps then a
  // jump; below 0 every tick jumps.
  int32_t modelFrameSkip() const { return playback_.modelFrameSkip(); }
  void setModelFrameSkip(int32_t skip) { playback_.setModelFrameSkip(skip); }
  // Data seconds per second of playback (Playback::speed); 0: the clock of
  // stamps.
  double speed() const { return playback_.speed(); }
  void setSpeed(double dataSecondsPerSecond) { playback_.setSpeed(dataSecondsPerSecond); }
  // The rule of the ticks, which these timers drive.
  Playback& playback() { return playback_; }
  const Playback& playback() const { return playback_; }
  // Seconds of ticks that one timer event may run (checked after each
  // tick); 0 runs one tick per event.
  double tickBudget() const { return tickBudget_; }
  void setTickBudget(double seconds) { tickBudget_ = seconds; }
  // Called whenever the clock has moved the model: once for each setTime
  // and advanceTime called from outside, once for each timer event that ran
  // ticks (e.g. to redraw).
  void setTimeChangedHandler(std::function<void()> handler) { timeChanged_ = std::move(handler); }
  // Called after every tick that did work, within a timer event's batch
  // too; it may stop the clock, which ends the batch there.
  void setTickHandler(std::function<void()> handler) { ticked_ = std::move(handler); }

  // Starts a chain of ticks, after checking that there is a data set to play
  // (a model with a path that is not empty); otherwise changes nothing.
  void play();
  void stop() { playback_.stop(); }
  bool playing() const { return playback_.playing(); }
  // One tick at once: a step of 0.1 s or a jump to the next time stamp, then
  // a chain goes on from it. A tick that finds no model or the clock stopped
  // ends its chain and changes nothing.
  void advanceTime();
  // Starts a chain whose first tick falls due at the animation rate.
  void scheduleTick();
  // Wraps t into the model's time range and moves the model there.
  void setTime(double t);
  // The model's time, or 0 without a model.
  double time() const;

  const TickCounter& ticks() const { return playback_.ticks(); }
  // Chains with a tick pending.
  size_t pendingChains() const { return chains_.size(); }

 private:
  struct Chain {
    uint64_t key;
    TickTimerId timer;
    double lastEnd;  // when the tick before the pending one ended
    double due;      // lastEnd + the rate
  };

  // One tick of the playback; false when it found nothing to do.
  bool tick();
  void reportMove();
  void startChain(double lastEnd);
  void scheduleChain(Chain& chain);
  void runChain(uint64_t key);

  TickScheduler& scheduler_;
  Playback playback_;
  TickTime& clock_;
  std::function<void()> timeChanged_;
  std::function<void()> ticked_;
  double tickBudget_ = 0.004;
  std::vector<Chain> chains_;
  uint64_t nextKey_ = 0;
};
