// The animation clock's rule, driven by hand: a scheduler that only keeps
// the ticks asked for, run one at a time, and a tick counter of the test's
// own. The tick rule, play's guards, the wrap of setTime and the chains of
// ticks that play and stop leave behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "model/AnimationClock.h"
#include "model/DynamicNetwork.h"

namespace {

// Keeps every tick scheduled; the test fires them.
class FakeScheduler : public TickScheduler {
 public:
  struct Pending {
    double seconds;
    std::function<void()> tick;
    TickTimerId id;
  };
  TickTimerId scheduleTick(double seconds, std::function<void()> tick) override {
    pending.push_back({seconds, std::move(tick), ++lastId});
    return lastId;
  }
  void cancelTick(TickTimerId id) override {
    std::erase_if(pending, [id](const Pending& timer) { return timer.id == id; });
  }
  // Fires the ticks pending now, oldest first (those they schedule wait).
  void fireAll() {
    std::vector<Pending> due;
    due.swap(pending);
    for (Pending& timer : due) timer.tick();
  }
  std::vector<Pending> pending;
  TickTimerId lastId = 0;
};

// Four time stamps: T0, T0 + 1, T0 + 2 and T0 + 5.
const char* const kClockData =
    "2001-01-01 00:00:00\ta\tb\n"
    "2001-01-01 00:00:01\tb\tc\n"
    "2001-01-01 00:00:02\tc\ta\n"
    "2001-01-01 00:00:05\ta\tc\n";
constexpr double kT0 = 978307200.0;  // 2001-01-01 00:00:00 UTC
const std::vector<double> kStamps = {kT0, kT0 + 1.0, kT0 + 2.0, kT0 + 5.0};

// The first stamp later than t, or the earliest when none is.
double stampAfter(double t) {
  for (double stamp : kStamps) {
    if (stamp > t) return stamp;
  }
  return kStamps.front();
}

// A model loaded from the four-stamp data set and a clock on it, counting
// on a counter of its own that starts at 0.
struct ClockScene {
  ClockScene() {
    dynnet_test::setTimeZone("UTC0");
    model.setPath(dir.write("clock.tsv", kClockData));
    clock.setModel(&model);
  }
  dynnet_test::TempDir dir;
  DynamicNetwork model;
  FakeScheduler scheduler;
  TickCounter ticks;
  AnimationClock clock{scheduler, ticks};
};

}  // namespace

// The plain steps between two jumps: k + 1 steps of 0.1 s then a jump for a
// frame skip k of 0 or more, a jump on every tick below 0. The jump test is
// "strictly greater than", so with k = 2 the jump comes on the fourth tick.
TEST(AnimationClockRule, FrameSkipSetsHowManyStepsComeBetweenJumps) {
  struct Case {
    int32_t skip;
    std::string ticks;  // S: a step of 0.1 s, J: a jump to the next stamp
  };
  const Case cases[] = {{2, "SSSJS"}, {0, "SJSJ"}, {-1, "JJJJJ"}, {-7, "JJ"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "modelFrameSkip " << c.skip);
    ClockScene scene;
    scene.clock.setModelFrameSkip(c.skip);
    int32_t counter = 0;
    for (size_t i = 0; i < c.ticks.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "tick " << i + 1);
      const double before = scene.model.time();
      if (i == 0) {
        scene.clock.play();  // the first tick
      } else {
        scene.scheduler.fireAll();
      }
      if (c.ticks[i] == 'S') {
        EXPECT_EQ(scene.model.time(), before + 0.1);
        EXPECT_EQ(scene.ticks.value(), ++counter);
      } else {
        EXPECT_EQ(scene.model.time(), stampAfter(before));
        EXPECT_EQ(scene.ticks.value(), counter = 0);
      }
      ASSERT_EQ(scene.scheduler.pending.size(), 1u);  // one chain, one tick pending
    }
  }
}

TEST(AnimationClockRule, LoweringTheFrameSkipBelowTheCounterJumpsAtTheNextTick) {
  ClockScene scene;
  scene.clock.setModelFrameSkip(10);
  scene.clock.play();
  for (int i = 0; i < 6; ++i) scene.clock.advanceTime();
  ASSERT_EQ(scene.ticks.value(), 7);
  ASSERT_EQ(scene.model.time(), kT0 + 0.1 + 0.1 + 0.1 + 0.1 + 0.1 + 0.1 + 0.1);

  scene.clock.setModelFrameSkip(2);
  scene.clock.advanceTime();
  EXPECT_EQ(scene.ticks.value(), 0);
  EXPECT_EQ(scene.model.time(), kT0 + 1.0);
}

// A frame skip at the largest int never lets the counter jump back: it
// stops at the largest int rather than overflow, and the steps go on.
TEST(AnimationClockRule, TheCounterStopsAtTheLargestInt) {
  ClockScene scene;
  TickCounter nearTheEnd(INT_MAX - 1);
  AnimationClock clock(scene.scheduler, nearTheEnd);
  clock.setModel(&scene.model);
  clock.setModelFrameSkip(INT_MAX);
  clock.play();
  EXPECT_EQ(nearTheEnd.value(), INT_MAX);
  clock.advanceTime();
  EXPECT_EQ(nearTheEnd.value(), INT_MAX);
  EXPECT_EQ(scene.model.time(), kT0 + 0.1 + 0.1);
}

// Only ticks that do work move the counter: stop, play's refusals and loads
// leave it. A tick that finds the clock stopped ends its chain.
TEST(AnimationClockRule, CounterGoesOnAcrossStopPlayAndLoads) {
  ClockScene scene;
  scene.clock.setModelFrameSkip(100);
  scene.clock.play();
  ASSERT_EQ(scene.ticks.value(), 1);

  scene.clock.stop();
  EXPECT_FALSE(scene.clock.playing());
  const double stoppedAt = scene.model.time();
  scene.scheduler.fireAll();
  EXPECT_EQ(scene.ticks.value(), 1);
  EXPECT_EQ(scene.model.time(), stoppedAt);
  EXPECT_TRUE(scene.scheduler.pending.empty());

  scene.model.setPath(scene.dir.write("again.tsv", kClockData));
  EXPECT_EQ(scene.ticks.value(), 1);
  scene.clock.play();
  EXPECT_EQ(scene.ticks.value(), 2);
  EXPECT_EQ(scene.model.time(), kT0 + 0.1);  // from the time the load left
  EXPECT_EQ(scene.scheduler.pending.size(), 1u);
}

TEST(AnimationClockRule, PlayNeedsAModelWithADataSetPath) {
  struct Case {
    const char* what;
    bool withModel;
    const char* path;  // null: no path ever given
  };
  const Case cases[] = {
      {"no model", false, nullptr},
      {"a model without a path", true, nullptr},
      {"the path \"\"", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DynamicNetwork model;
    if (c.path) model.setPath(c.path);
    FakeScheduler scheduler;
    TickCounter ticks;
    AnimationClock clock(scheduler, ticks);
    if (c.withModel) clock.setModel(&model);
    clock.play();
    EXPECT_FALSE(clock.playing());
    EXPECT_EQ(ticks.value(), 0);
    EXPECT_TRUE(scheduler.pending.empty());
    EXPECT_EQ(model.time(), 0.0);
    clock.stop();  // stopping an idle clock changes nothing
    EXPECT_FALSE(clock.playing());
    EXPECT_TRUE(scheduler.pending.empty());
  }

  // A guard that fails leaves a running clock running.
  ClockScene scene;
  scene.clock.play();
  ASSERT_TRUE(scene.clock.playing());
  scene.model.setPath("");
  const double time = scene.model.time();
  scene.clock.play();
  EXPECT_TRUE(scene.clock.playing());
  EXPECT_EQ(scene.ticks.value(), 1);
  EXPECT_EQ(scene.model.time(), time);
  EXPECT_EQ(scene.scheduler.pending.size(), 1u);
}

// Every tick is asked for at the animation rate, widened from float; the
// rate is read when the tick is scheduled. The start-up tick, scheduled
// before anything plays, ends its chain at once.
TEST(AnimationClockRule, TicksAreScheduledAtTheRateAndTheStartUpTickEndsItsChain) {
  ClockScene scene;
  EXPECT_EQ(scene.clock.animationRate(), 0.0003f);
  scene.clock.scheduleTick();
  ASSERT_EQ(scene.scheduler.pending.size(), 1u);
  EXPECT_EQ(scene.scheduler.pending[0].seconds, static_cast<double>(0.0003f));
  scene.scheduler.fireAll();
  EXPECT_TRUE(scene.scheduler.pending.empty());
  EXPECT_EQ(scene.ticks.value(), 0);
  EXPECT_EQ(scene.model.time(), kT0);

  scene.clock.setAnimationRate(0.05f);
  scene.clock.play();
  ASSERT_EQ(scene.scheduler.pending.size(), 1u);
  EXPECT_EQ(scene.scheduler.pending[0].seconds, static_cast<double>(0.05f));
}

// Each play starts a chain of its own, also right after a stop whose
// pending tick has not fired yet: that tick finds the clock playing and goes
// on. After stop each pending tick ends its chain.
TEST(AnimationClockRule, EveryPlayStartsAChainAndStopEndsThemAll) {
  ClockScene scene;
  scene.clock.setModelFrameSkip(1000000);
  scene.clock.play();
  scene.clock.play();
  EXPECT_EQ(scene.scheduler.pending.size(), 2u);
  scene.clock.stop();
  scene.clock.play();
  EXPECT_EQ(scene.scheduler.pending.size(), 3u);
  EXPECT_EQ(scene.ticks.value(), 3);
  for (int i = 0; i < 4; ++i) scene.scheduler.fireAll();
  EXPECT_EQ(scene.scheduler.pending.size(), 3u);
  EXPECT_EQ(scene.ticks.value(), 3 + 4 * 3);

  scene.clock.stop();
  scene.scheduler.fireAll();
  EXPECT_TRUE(scene.scheduler.pending.empty());
  EXPECT_EQ(scene.ticks.value(), 15);
}

// Two clocks on one counter share it, as every view of the program shares
// the process's counter; the program's default is that shared counter.
TEST(AnimationClockRule, ClocksOnOneCounterShareIt) {
  ClockScene scene;
  AnimationClock other(scene.scheduler, scene.ticks);
  other.setModel(&scene.model);
  scene.clock.setModelFrameSkip(100);
  other.setModelFrameSkip(100);
  scene.clock.play();
  other.play();
  EXPECT_EQ(scene.ticks.value(), 2);
  EXPECT_EQ(&AnimationClock(scene.scheduler).ticks(), &sharedTickCounter());
}

// setTime wraps into the model's range (the wrap's own rule is tested with
// it) and reports the move; without a model there is nothing to move.
TEST(AnimationClockRule, SetTimeWrapsMovesTheModelAndReportsIt) {
  DynamicNetwork model;
  model.addEdgeFrom(0, 1, 10.0);
  model.addEdgeFrom(1, 0, 20.0);
  model.update();
  FakeScheduler scheduler;
  TickCounter ticks;
  AnimationClock clock(scheduler, ticks);
  int moves = 0;
  clock.setTimeChangedHandler([&] { ++moves; });

  clock.setTime(15.0);  // no model yet
  EXPECT_EQ(moves, 0);
  EXPECT_EQ(clock.time(), 0.0);

  clock.setModel(&model);
  clock.setTime(20.05);
  EXPECT_EQ(model.time(), 20.05 - 10.0);
  EXPECT_EQ(clock.time(), model.time());
  clock.setTime(9.7);
  EXPECT_EQ(model.time(), 9.7 + 10.0);
  EXPECT_EQ(moves, 2);
  EXPECT_TRUE(scheduler.pending.empty());
  EXPECT_EQ(ticks.value(), 0);
}

namespace {

// A time that moves only when the clock reads it or waits: every reading is
// `readingCost` later than the one before (a tick's work shows as the time
// its end is read), and a wait moves it to the time waited for.
class FakeTime : public TickTime {
 public:
  double now() override {
    t += readingCost;
    return t;
  }
  void sleepUntil(double until) override {
    if (until > t) t = until;
    waits.push_back(until);
  }
  double t = 1000.0;
  double readingCost = 0.0;
  std::vector<double> waits;
};

// A scheduler of timers that wait whole milliseconds, as an event loop's do.
class MillisecondScheduler : public FakeScheduler {
 public:
  double resolution() const override { return 0.001; }
};

}  // namespace

// With a rate far below the timer's millisecond, one timer event runs the
// ticks that fall due within the budget, each waited for until the rate has
// passed since the end of the one before, then reports once. The ticks
// themselves (times, counter, jumps) are those of one tick per event.
TEST(AnimationClockBatching, OneTimerEventRunsTheTicksDueWithinTheBudget) {
  ClockScene scene;
  MillisecondScheduler scheduler;
  FakeTime time;
  time.readingCost = 0.0001;  // a tick's work: 0.1 ms
  TickCounter ticks;
  AnimationClock clock(scheduler, ticks, time);
  clock.setModel(&scene.model);
  int reports = 0;
  clock.setTimeChangedHandler([&] { ++reports; });
  ASSERT_EQ(clock.tickBudget(), 0.004);
  const double rate = static_cast<double>(0.0003f);

  clock.play();
  EXPECT_EQ(reports, 1);
  ASSERT_EQ(scheduler.pending.size(), 1u);
  // Due 0.3 ms after the tick's end: asked for at once, and the clock waits
  // the rest itself rather than a whole millisecond.
  EXPECT_EQ(scheduler.pending[0].seconds, 0.0);

  int total = 1;
  for (int event = 1; event <= 10; ++event) {
    SCOPED_TRACE(testing::Message() << "timer event " << event);
    const double start = time.t;
    time.waits.clear();
    scheduler.fireAll();
    ASSERT_EQ(scheduler.pending.size(), 1u);
    EXPECT_EQ(reports, 1 + event);  // one report for the whole event
    const size_t ran = time.waits.size();  // every tick waits for its time
    EXPECT_GE(ran, 5u);
    for (size_t i = 1; i < ran; ++i) {
      EXPECT_GE(time.waits[i] - time.waits[i - 1], rate + 0.0001 - 1e-12);
    }
    // Within the budget, give or take the last tick.
    EXPECT_LE(time.t - start, 0.004 + rate + 3 * 0.0001);
    EXPECT_LE(scheduler.pending[0].seconds, rate);
    total += static_cast<int>(ran);
  }

  // The same ticks as one per event: the same times and the same counter.
  ClockScene oneByOne;
  oneByOne.clock.play();
  for (int i = 1; i < total; ++i) oneByOne.scheduler.fireAll();
  EXPECT_EQ(scene.model.time(), oneByOne.model.time());
  EXPECT_EQ(ticks.value(), oneByOne.ticks.value());
}

// A tick slower than the budget runs alone in its event; a rate longer than
// the budget, or than the timer's resolution, gives one tick per event, the timer asked for the rate less the
// timer's resolution (the rest is waited for in the event).
TEST(AnimationClockBatching, SlowTicksAndLongRatesRunOneTickPerEvent) {
  struct Case {
    const char* what;
    float rate;
    double tickWork;
  };
  const Case cases[] = {
      {"a tick of 6 ms", 0.0003f, 0.006},
      {"a rate of 50 ms", 0.05f, 0.0001},
      {"a rate of 2 ms, longer than a timer's millisecond", 0.002f, 0.0001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClockScene scene;
    MillisecondScheduler scheduler;
    FakeTime time;
    time.readingCost = c.tickWork;
    TickCounter ticks;
    AnimationClock clock(scheduler, ticks, time);
    clock.setModel(&scene.model);
    clock.setModelFrameSkip(1000);
    clock.setAnimationRate(c.rate);
    clock.play();
    for (int event = 0; event < 3; ++event) {
      ASSERT_EQ(scheduler.pending.size(), 1u);
      EXPECT_LE(scheduler.pending[0].seconds, static_cast<double>(c.rate));
      EXPECT_GE(scheduler.pending[0].seconds,
                std::max(0.0, static_cast<double>(c.rate) - 0.001 - 3 * c.tickWork));
      const int32_t before = ticks.value();
      scheduler.fireAll();
      EXPECT_EQ(ticks.value(), before + 1);
    }
  }
}

// A new rate reaches the tick already pending: asked for 31 years ahead at
// a rate of 1e9, it falls due 0.1 s after the last tick once the rate is
// 0.1, without stop and play. Only the new timer is left pending.
TEST(AnimationClockBatching, ANewRateReschedulesThePendingTick) {
  ClockScene scene;
  scene.clock.setAnimationRate(1e9f);
  scene.clock.play();
  ASSERT_EQ(scene.scheduler.pending.size(), 1u);
  EXPECT_EQ(scene.scheduler.pending[0].seconds, static_cast<double>(1e9f));

  scene.clock.setAnimationRate(0.1f);
  ASSERT_EQ(scene.scheduler.pending.size(), 1u);
  EXPECT_EQ(scene.scheduler.pending[0].seconds, static_cast<double>(0.1f));
  const int32_t before = scene.ticks.value();
  scene.scheduler.fireAll();
  EXPECT_EQ(scene.ticks.value(), before + 1);
  EXPECT_EQ(scene.scheduler.pending.size(), 1u);

  // On a time that moves: a new rate already past since the last tick makes
  // it due at once; a stopped clock's pending tick still ends its chain.
  MillisecondScheduler scheduler;
  FakeTime time;
  AnimationClock clock(scheduler, scene.ticks, time);
  clock.setModel(&scene.model);
  clock.setAnimationRate(10.0f);
  clock.play();
  time.t += 2.0;
  clock.setAnimationRate(1.0f);
  ASSERT_EQ(scheduler.pending.size(), 1u);
  EXPECT_EQ(scheduler.pending[0].seconds, 0.0);
  clock.stop();
  clock.setAnimationRate(5.0f);
  ASSERT_EQ(scheduler.pending.size(), 1u);
  scheduler.fireAll();
  EXPECT_TRUE(scheduler.pending.empty());
  EXPECT_EQ(clock.pendingChains(), 0u);
}

// The tick handler hears every tick, batched or not; stopping the clock in
// it ends the batch at that tick, and the chain at its next event.
TEST(AnimationClockBatching, TheTickHandlerHearsEveryTickAndMayStop) {
  ClockScene scene;
  MillisecondScheduler scheduler;
  FakeTime time;
  time.readingCost = 0.0001;
  TickCounter ticks;
  AnimationClock clock(scheduler, ticks, time);
  clock.setModel(&scene.model);
  clock.setModelFrameSkip(1000);
  int heard = 0;
  clock.setTickHandler([&] {
    ++heard;
    if (heard == 4) clock.stop();
  });
  clock.play();
  EXPECT_EQ(heard, 1);
  scheduler.fireAll();
  EXPECT_EQ(heard, 4);
  EXPECT_EQ(ticks.value(), 4);
  ASSERT_EQ(scheduler.pending.size(), 1u);
  scheduler.fireAll();
  EXPECT_TRUE(scheduler.pending.empty());
  EXPECT_EQ(heard, 4);
}

// Paced in data time: each tick moves the time on by speed × rate, never
// jumps to a stamp, leaves the counter alone and wraps at the end as the
// clock of stamps does; the layout runs as on any move forward. A speed
// that is no finite number above 0 keeps the clock of stamps.
TEST(PlaybackPace, EachTickMovesBySpeedTimesRateAndWraps) {
  ClockScene scene;
  Playback playback(scene.ticks);
  playback.setModel(&scene.model);
  playback.setAnimationRate(0.5f);
  playback.setSpeed(1.5);  // 0.75 s of data a tick
  ASSERT_TRUE(playback.play());
  const Point before{scene.model.nodes()[0].x, scene.model.nodes()[0].y};
  double expected = kT0;
  for (int tick = 0; tick < 6; ++tick) {
    ASSERT_TRUE(playback.tick());
    expected += 0.75;
    if (expected > kT0 + 5.0) expected -= 5.0;
    EXPECT_EQ(scene.model.time(), expected) << "tick " << tick;
  }
  EXPECT_EQ(scene.ticks.value(), 0);
  EXPECT_TRUE(scene.model.nodes()[0].x != before.x || scene.model.nodes()[0].y != before.y)
      << "the layout ran";

  for (double speed : {0.0, -1.0, double(NAN), double(INFINITY)}) {
    playback.setSpeed(speed);
    EXPECT_FALSE(playback.paced()) << speed;
  }
  playback.setTime(kT0);
  playback.tick();
  EXPECT_EQ(scene.model.time(), kT0 + 0.1);

  // A tick to a time of the caller's: wrapped, and counted as a tick.
  int heard = 0;
  playback.setTickHandler([&] { ++heard; });
  EXPECT_TRUE(playback.tickTo(kT0 + 7.0));
  EXPECT_EQ(scene.model.time(), kT0 + 2.0);
  EXPECT_EQ(heard, 1);
  playback.stop();
  EXPECT_FALSE(playback.tickTo(kT0 + 1.0));
  EXPECT_FALSE(playback.tick());
  EXPECT_EQ(scene.model.time(), kT0 + 2.0);
}

// The window's clock ticks its playback: a speed set on it paces the
// ticks its timers run.
TEST(PlaybackPace, TheClocksTimersTickThePacedPlayback) {
  ClockScene scene;
  scene.clock.setAnimationRate(0.25f);
  scene.clock.setSpeed(2.0);
  scene.clock.play();  // the first tick at once
  EXPECT_EQ(scene.model.time(), kT0 + 0.5);
  scene.scheduler.fireAll();
  EXPECT_EQ(scene.model.time(), kT0 + 1.0);
  EXPECT_EQ(scene.clock.playback().speed(), 2.0);
}
