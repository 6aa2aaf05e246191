#include "model/AnimationClock.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "model/DynamicNetwork.h"

namespace {

class SteadyTickTime : public TickTime {
 public:
  double now() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void sleepUntil(double t) override {
    // The system's sleep wakes some tens of microseconds late (the timer
    // slack); a tick 60 us late on a rate of 300 us would cost a sixth of the
    // ticks. So sleep to just before t and spin the rest.
    constexpr double kSpin = 100e-6;
    if (!(t > now())) return;  // past, or not a number
    const double sleepTo = t - kSpin;
    if (sleepTo > now()) {
      std::this_thread::sleep_for(std::chrono::duration<double>(sleepTo - now()));
    }
    while (now() < t) {
    }
  }
};

class StoppedTickTime : public TickTime {
 public:
  double now() override { return 0.0; }
  void sleepUntil(double) override {}
};

}  // namespace

TickTime& steadyTickTime() {
  static SteadyTickTime time;
  return time;
}

TickTime& stoppedTickTime() {
  static StoppedTickTime time;
  return time;
}

AnimationClock::AnimationClock(TickScheduler& scheduler, TickCounter& ticks, TickTime& time)
    : scheduler_(scheduler), playback_(ticks), clock_(time) {}

AnimationClock::~AnimationClock() {
  for (const Chain& chain : chains_) scheduler_.cancelTick(chain.timer);
}

void AnimationClock::setAnimationRate(float rate) {
  playback_.setAnimationRate(rate);
  // A pending tick asked for at the old rate (a rate of 1e9 waits 31 years)
  // is asked for again at the new one.
  for (Chain& chain : chains_) {
    scheduler_.cancelTick(chain.timer);
    chain.due = chain.lastEnd + static_cast<double>(playback_.animationRate());
    scheduleChain(chain);
  }
}

void AnimationClock::play() {
  if (!playback_.play()) return;
  advanceTime();
}

bool AnimationClock::tick() {
  if (!playback_.tick()) return false;
  if (ticked_) ticked_();
  return true;
}

void AnimationClock::advanceTime() {
  if (!tick()) return;  // ends this chain
  reportMove();
  // The successor is asked for last, after the model has moved.
  startChain(clock_.now());
}

void AnimationClock::scheduleTick() { startChain(clock_.now()); }

void AnimationClock::startChain(double lastEnd) {
  chains_.push_back(
      Chain{nextKey_++, 0, lastEnd, lastEnd + static_cast<double>(playback_.animationRate())});
  scheduleChain(chains_.back());
}

void AnimationClock::scheduleChain(Chain& chain) {
  // Woken up to one resolution early; the rest is waited in runChain.
  const double wait = std::max(0.0, chain.due - clock_.now() - scheduler_.resolution());
  const uint64_t key = chain.key;
  chain.timer = scheduler_.scheduleTick(wait, [this, key] { runChain(key); });
}

void AnimationClock::runChain(uint64_t key) {
  const auto found = std::find_if(chains_.begin(), chains_.end(),
                                  [key](const Chain& chain) { return chain.key == key; });
  if (found == chains_.end()) return;
  if (!playback_.model() || !playback_.playing()) {
    chains_.erase(found);  // the chain ends here
    return;
  }
  const size_t index = static_cast<size_t>(found - chains_.begin());

  const double start = clock_.now();
  const double deadline = start + tickBudget_;
  bool ran = false;
  for (;;) {
    Chain& chain = chains_[index];
    if (ran) {
      // The next tick runs in this event only when it falls due within the
      // budget, sooner than the timer could wake for it (a longer wait is
      // the event loop's, free for other events), and the time source can
      // wait for it.
      if (chain.due > deadline) break;
      if (chain.due - clock_.now() > scheduler_.resolution()) break;
      clock_.sleepUntil(chain.due);
      if (clock_.now() < chain.due) break;
    } else {
      clock_.sleepUntil(chain.due);  // the timer may fire up to a resolution early
    }
    if (!tick()) break;  // stopped by the tick handler
    ran = true;
    const double end = clock_.now();
    chains_[index].lastEnd = end;
    chains_[index].due = end + static_cast<double>(playback_.animationRate());
    // A time that does not move (or a budget used up) ends the batch.
    if (end >= deadline || !(end > start)) break;
  }
  if (ran) reportMove();
  scheduleChain(chains_[index]);
}

void AnimationClock::setTime(double t) {
  if (!playback_.model()) return;
  playback_.setTime(t);
  reportMove();
}

void AnimationClock::reportMove() {
  if (timeChanged_) timeChanged_();
}

double AnimationClock::time() const { return playback_.time(); }
