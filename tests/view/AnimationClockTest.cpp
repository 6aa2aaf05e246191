// The view's animation clock as wired into the widget: its forwards to the
// clock, the shared tick counter, and real chains of one-shot timers run by
// the event loop with the view as their context. The clock's rule itself is
// tested without a display (tests/model).

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

#include "ViewTestSupport.h"
#include "platform/qt/OneShotTimer.h"
#include "TestSupport.h"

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

// Waits until no one-shot timer of an earlier test is pending: the timers of
// a view that is gone still count until they would have fired.
void waitForNoPendingTimers() {
  ASSERT_TRUE(waitUntil([] { return pendingOneShotTimers() == 0; }));
}

}  // namespace

// play, advanceTime, stop and setTime reach the view's clock, which counts
// on the shared counter that animationTickCounter reads.
TEST(AnimationClock, TheViewForwardsToItsClockOnTheSharedCounter) {
  ClockScene scene;
  waitForNoPendingTimers();
  // No tick fires during the test: the event loop does not run.
  scene.view.setModelFrameSkip(-1);
  scene.view.play();  // a jump on the first tick, whatever the counter held
  EXPECT_TRUE(scene.view.playing());
  EXPECT_EQ(scene.model.time(), kT0 + 1.0);
  EXPECT_EQ(animationTickCounter(), 0);

  scene.view.setModelFrameSkip(100);
  scene.view.advanceTime();
  EXPECT_EQ(scene.model.time(), kT0 + 1.0 + 0.1);
  EXPECT_EQ(animationTickCounter(), 1);
  EXPECT_EQ(sharedTickCounter().value(), 1);
  EXPECT_EQ(pendingOneShotTimers(), 2);  // the chain of play, and advanceTime's

  scene.view.setTime(kT0 + 5.5);  // wrapped into the range
  EXPECT_EQ(scene.model.time(), kT0 + 0.5);
  EXPECT_EQ(scene.view.time(), scene.model.time());

  scene.view.stop();
  EXPECT_FALSE(scene.view.playing());
  scene.view.advanceTime();  // finds the clock stopped
  EXPECT_EQ(scene.model.time(), kT0 + 0.5);
  EXPECT_EQ(animationTickCounter(), 1);
  EXPECT_EQ(pendingOneShotTimers(), 2);

  DynamicNetworkOpenGLView idle;  // play with no model changes nothing
  idle.play();
  EXPECT_FALSE(idle.playing());
  EXPECT_EQ(idle.time(), 0.0);
}

// The start-up tick fires before anything plays: it ends its chain at once.
TEST(AnimationClock, StartUpTickEndsItsChain) {
  waitForNoPendingTimers();
  const int32_t counter = animationTickCounter();
  ClockScene scene;
  EXPECT_EQ(pendingOneShotTimers(), 1);
  EXPECT_TRUE(waitUntil([&] { return pendingOneShotTimers() == 0; }));
  EXPECT_EQ(animationTickCounter(), counter);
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

// A view that goes while playing takes its chain with it: the pending tick
// never fires, and nothing moves the model any more.
TEST(AnimationClock, AViewThatGoesEndsItsChain) {
  dynnet_test::TempDir dir;
  DynamicNetwork model;
  model.setPath(dir.write("clock.tsv", kClockData));
  auto view = std::make_unique<DynamicNetworkOpenGLView>();
  view->setModel(&model);
  view->setAnimationRate(0.002f);
  view->setModelFrameSkip(1000000);
  waitForNoPendingTimers();
  view->play();
  const int32_t reached = animationTickCounter();
  EXPECT_TRUE(waitUntil([&] { return animationTickCounter() >= reached + 3; }));
  view.reset();
  waitForNoPendingTimers();
  const int32_t stoppedCounter = animationTickCounter();
  const double stoppedTime = model.time();
  QTest::qWait(50);
  EXPECT_EQ(animationTickCounter(), stoppedCounter);
  EXPECT_EQ(model.time(), stoppedTime);
}

// A new rate reaches the tick already pending: after a rate of 1e9 the
// next tick would come in 31 years; a rate of 0.001 makes the animation go
// on at once, without stop and play, and leaves one tick pending.
TEST(AnimationClock, ANewRateTakesEffectWhileATickIsPending) {
  ClockScene scene;
  scene.view.setModelFrameSkip(1000000);
  waitForNoPendingTimers();
  scene.view.setAnimationRate(1e9f);
  scene.view.play();
  const int32_t started = animationTickCounter();
  QTest::qWait(50);
  ASSERT_EQ(animationTickCounter(), started);
  ASSERT_EQ(pendingOneShotTimers(), 1);

  scene.view.setAnimationRate(0.001f);
  EXPECT_EQ(pendingOneShotTimers(), 1);
  EXPECT_TRUE(waitUntil([&] { return animationTickCounter() >= started + 5; }));
  EXPECT_TRUE(scene.view.playing());
  EXPECT_EQ(pendingOneShotTimers(), 1);
  scene.view.stop();
  waitForNoPendingTimers();
}
