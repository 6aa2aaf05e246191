// The animation clock driven tick by tick (advanceTime called directly, no
// timer firing in between), the view's wrap of times into the data's range,
// play's guards, and real chains of one-shot timers run by the event loop.

#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "platform/qt/OneShotTimer.h"
#include "support/TestSupport.h"

using view_test::waitUntil;

namespace {

// 2001-01-01 00:00:00 UTC; the test main sets TZ to UTC.
constexpr double kT0 = 978307200.0;

// Four time stamps: T0, T0 + 1, T0 + 2 and T0 + 5.
const char* const kClockData =
    "2001-01-01 00:00:00\ta\tb\n"
    "2001-01-01 00:00:01\tb\tc\n"
    "2001-01-01 00:00:02\tc\ta\n"
    "2001-01-01 00:00:05\ta\tc\n";
const std::vector<double> kStamps = {kT0, kT0 + 1.0, kT0 + 2.0, kT0 + 5.0};

// The first stamp later than t, or the earliest when none is.
double stampAfter(double t) {
  for (double stamp : kStamps) {
    if (stamp > t) return stamp;
  }
  return kStamps.front();
}

// A model loaded from the four-stamp data set, and a view on it.
struct ClockScene {
  ClockScene() {
    model.setPath(dir.write("clock.tsv", kClockData));
    view.setModel(&model);
  }
  dynnet_test::TempDir dir;
  DynamicNetwork model;
  DynamicNetworkOpenGLView view;
};

// Brings the process-wide counter to 0 whatever earlier ticks left in it: a
// frame skip below 0 jumps on every tick, and a jump sets the counter to 0.
void startCounterAtZero(ClockScene& scene) {
  scene.view.setModelFrameSkip(-1);
  scene.view.play();
  ASSERT_EQ(animationTickCounter(), 0);
}

}  // namespace

// The plain steps between two jumps: k + 1 steps of 0.1 s then a jump for a
// frame skip k of 0 or more, a jump on every tick below 0. The jump test is
// "strictly greater than", so with k = 2 the jump comes on the fourth tick.
TEST(AnimationClock, FrameSkipSetsHowManyStepsComeBetweenJumps) {
  struct Case {
    int32_t skip;
    std::string ticks;  // S: a step of 0.1 s, J: a jump to the next stamp
  };
  const Case cases[] = {{2, "SSSJS"}, {0, "SJSJ"}, {-1, "JJJJJ"}, {-7, "JJ"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "modelFrameSkip " << c.skip);
    ClockScene scene;
    startCounterAtZero(scene);
    scene.view.setModelFrameSkip(c.skip);
    int32_t counter = 0;
    for (size_t i = 0; i < c.ticks.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "tick " << i + 1);
      const double before = scene.model.time();
      scene.view.advanceTime();
      if (c.ticks[i] == 'S') {
        EXPECT_EQ(scene.model.time(), before + 0.1);
        EXPECT_EQ(animationTickCounter(), ++counter);
      } else {
        EXPECT_EQ(scene.model.time(), stampAfter(before));
        EXPECT_EQ(animationTickCounter(), counter = 0);
      }
    }
  }
}

TEST(AnimationClock, LoweringTheFrameSkipBelowTheCounterJumpsAtTheNextTick) {
  ClockScene scene;
  startCounterAtZero(scene);
  scene.view.setModelFrameSkip(10);
  for (int i = 0; i < 7; ++i) scene.view.advanceTime();
  ASSERT_EQ(animationTickCounter(), 7);
  ASSERT_EQ(scene.model.time(), kT0 + 1.0 + 0.1 + 0.1 + 0.1 + 0.1 + 0.1 + 0.1 + 0.1);

  scene.view.setModelFrameSkip(2);
  scene.view.advanceTime();
  EXPECT_EQ(animationTickCounter(), 0);
  EXPECT_EQ(scene.model.time(), kT0 + 2.0);
}

// Only ticks that do work move the counter: stop, play and loads leave it.
TEST(AnimationClock, CounterGoesOnAcrossStopPlayAndLoads) {
  ClockScene scene;
  startCounterAtZero(scene);
  scene.view.setModelFrameSkip(100);
  scene.view.advanceTime();
  ASSERT_EQ(animationTickCounter(), 1);

  scene.view.stop();
  EXPECT_FALSE(scene.view.playing());
  const double stoppedAt = scene.model.time();
  const int pending = pendingOneShotTimers();
  scene.view.advanceTime();  // a tick that finds the clock stopped ends its chain
  EXPECT_EQ(animationTickCounter(), 1);
  EXPECT_EQ(scene.model.time(), stoppedAt);
  EXPECT_EQ(pendingOneShotTimers(), pending);

  scene.model.setPath(scene.dir.write("again.tsv", kClockData));
  EXPECT_EQ(animationTickCounter(), 1);
  scene.view.play();
  EXPECT_EQ(animationTickCounter(), 2);
  EXPECT_EQ(scene.model.time(), kT0 + 0.1);  // from the time the load left
  EXPECT_EQ(pendingOneShotTimers(), pending + 1);
}

TEST(AnimationClock, PlayNeedsAModelWithADataSetPath) {
  dynnet_test::TempDir dir;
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
    DynamicNetworkOpenGLView view;
    if (c.withModel) view.setModel(&model);
    const int32_t counter = animationTickCounter();
    const int pending = pendingOneShotTimers();
    view.play();
    EXPECT_FALSE(view.playing());
    EXPECT_EQ(animationTickCounter(), counter);
    EXPECT_EQ(pendingOneShotTimers(), pending);
    EXPECT_EQ(model.time(), 0.0);
    view.stop();  // stopping an idle clock changes nothing
    EXPECT_FALSE(view.playing());
    EXPECT_EQ(pendingOneShotTimers(), pending);
  }

  // A guard that fails leaves a running clock running.
  ClockScene scene;
  scene.view.play();
  ASSERT_TRUE(scene.view.playing());
  scene.model.setPath("");
  const int32_t counter = animationTickCounter();
  const double time = scene.model.time();
  scene.view.play();
  EXPECT_TRUE(scene.view.playing());
  EXPECT_EQ(animationTickCounter(), counter);
  EXPECT_EQ(scene.model.time(), time);
}

// The view's setTime takes the span off above maxTime and adds it below
// minTime; the results are those of plain repeated subtraction or addition.
// Times so far out that the span is lost in their rounding (where repeated
// subtraction would never end) wrap by the exact remainder, and times that
// are not finite go to minTime.
TEST(AnimationClock, SetTimeWrapsIntoTheDataRange) {
  DynamicNetwork model;
  model.addEdgeFrom(0, 1, 10.0);
  model.addEdgeFrom(1, 0, 20.0);
  model.update();
  ASSERT_EQ(model.minTime(), 10.0);
  ASSERT_EQ(model.maxTime(), 20.0);
  DynamicNetworkOpenGLView view;
  view.setModel(&model);

  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double t, expected;
  };
  const Case cases[] = {
      {20.0, 20.0},
      {20.05, 20.05 - 10.0},
      {35.0, 35.0 - 10.0 - 10.0},
      {9.7, 9.7 + 10.0},
      {40.0, 20.0},  // a whole number of spans above lands on maxTime
      {-5.0, -5.0 + 10.0 + 10.0},
      {0.0, 10.0},
      {10.0, 10.0},
      {15.5, 15.5},
      {1e17 + 48.0, 18.0},  // 10^17 + 48 = 10 + (10^16 - 1) * 10 + 8
      {-(1e17 + 48.0), 12.0},
      {1e17, 20.0},
      {inf, 10.0},
      {-inf, 10.0},
      {std::nan(""), 10.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "t = " << c.t);
    view.setTime(c.t);
    EXPECT_EQ(model.time(), c.expected);
    EXPECT_EQ(view.time(), model.time());
  }
  view.setTime(1e300);
  EXPECT_GE(model.time(), 10.0);
  EXPECT_LE(model.time(), 20.0);
}

TEST(AnimationClock, SetTimeWithoutARangeGivesMinTime) {
  dynnet_test::TempDir dir;
  DynamicNetworkOpenGLView view;

  DynamicNetwork single;  // every edge at one time stamp
  single.addEdgeFrom(0, 1, 10.0);
  single.addEdgeFrom(1, 0, 10.0);
  single.update();
  view.setModel(&single);
  for (double t : {15.0, 3.0, 10.0}) {
    view.setTime(t);
    EXPECT_EQ(single.time(), 10.0) << t;
  }

  DynamicNetwork unread;  // no data set read: both ends still 0
  view.setModel(&unread);
  view.setTime(3.0);
  EXPECT_EQ(unread.time(), 0.0);

  DynamicNetwork empty;  // a read that took no record leaves minTime above maxTime
  empty.setPath(dir.write("empty.tsv", ""));
  ASSERT_GT(empty.minTime(), empty.maxTime());
  view.setModel(&empty);
  view.setTime(7.0);
  EXPECT_EQ(empty.time(), empty.minTime());

  view.setModel(nullptr);
  view.setTime(7.0);  // nothing to move
  EXPECT_EQ(view.time(), 0.0);
}

// The start-up tick fires before anything plays: it ends its chain at once.
TEST(AnimationClock, StartUpTickEndsItsChain) {
  const int before = pendingOneShotTimers();
  ClockScene scene;
  EXPECT_EQ(pendingOneShotTimers(), before + 1);
  EXPECT_TRUE(waitUntil([&] { return pendingOneShotTimers() == before; }));
  EXPECT_EQ(animationTickCounter(), 0);
  EXPECT_EQ(scene.model.time(), kT0);
  EXPECT_FALSE(scene.view.playing());
}

// Each play starts a chain of its own; every chain keeps one tick pending
// until stop, after which each pending tick ends its chain.
TEST(AnimationClock, PlayWhileRunningAddsAChainAndStopEndsThemAll) {
  ClockScene scene;
  scene.view.setAnimationRate(0.002f);
  scene.view.setModelFrameSkip(1000000);
  EXPECT_TRUE(waitUntil([&] { return pendingOneShotTimers() == 0; }));  // the start-up tick

  scene.view.play();
  EXPECT_EQ(pendingOneShotTimers(), 1);
  int32_t reached = animationTickCounter();
  EXPECT_TRUE(waitUntil([&] { return animationTickCounter() >= reached + 5; }));
  EXPECT_EQ(pendingOneShotTimers(), 1);

  scene.view.play();
  EXPECT_EQ(pendingOneShotTimers(), 2);
  reached = animationTickCounter();
  EXPECT_TRUE(waitUntil([&] { return animationTickCounter() >= reached + 10; }));
  EXPECT_EQ(pendingOneShotTimers(), 2);

  // A new data set does not touch the clock: the ticks go on from its start.
  scene.model.setPath(scene.dir.write("later.tsv",
                                      "2002-06-01 12:00:00\tx\ty\n"
                                      "2002-06-01 12:00:30\ty\tx\n"));
  const double newStart = scene.model.minTime();
  ASSERT_GT(newStart, kT0 + 10.0);
  EXPECT_TRUE(waitUntil([&] { return scene.model.time() > newStart; }));
  EXPECT_EQ(pendingOneShotTimers(), 2);

  scene.view.stop();
  EXPECT_TRUE(waitUntil([&] { return pendingOneShotTimers() == 0; }));
  const int32_t stoppedCounter = animationTickCounter();
  const double stoppedTime = scene.model.time();
  QTest::qWait(100);
  EXPECT_EQ(animationTickCounter(), stoppedCounter);
  EXPECT_EQ(scene.model.time(), stoppedTime);
}

// play right after stop, before the pending tick has fired: that tick finds
// the clock playing and goes on, beside the chain the new play starts.
TEST(AnimationClock, PlayBeforeThePendingTickFiresKeepsBothChains) {
  ClockScene scene;
  scene.view.setAnimationRate(0.002f);
  scene.view.setModelFrameSkip(1000000);
  EXPECT_TRUE(waitUntil([&] { return pendingOneShotTimers() == 0; }));

  scene.view.play();
  scene.view.stop();
  scene.view.play();
  EXPECT_EQ(pendingOneShotTimers(), 2);
  const int32_t reached = animationTickCounter();
  EXPECT_TRUE(waitUntil([&] { return animationTickCounter() >= reached + 10; }));
  EXPECT_EQ(pendingOneShotTimers(), 2);

  scene.view.stop();
  EXPECT_TRUE(waitUntil([&] { return pendingOneShotTimers() == 0; }));
}
