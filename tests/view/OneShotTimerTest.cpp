// The one-shot timer service: whole milliseconds never shorter than the
// interval, one call from the event loop, none once the context is gone.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QObject>
#include <QTest>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>

#include "ViewTestSupport.h"
#include "platform/qt/OneShotTimer.h"

TEST(OneShotTimer, IntervalsRoundUpToWholeMilliseconds) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double seconds;
    int milliseconds;
  };
  const Case cases[] = {
      {0.0003, 1},
      {static_cast<double>(0.0003f), 1},  // the default rate, widened
      {0.25, 250},                        // exact in binary: no rounding
      {1.0, 1000},
      {0.0625, 63},
      {0.001, 2},  // the double nearest 0.001 lies just above one millisecond
      {static_cast<double>(0.01f), 10},  // 0.00999999977648...
      {2147483.0, 2147483000},
      {0.0, 0},
      {-0.5, 0},
      {-inf, 0},
      {std::nan(""), 0},
      {1e10, INT_MAX},
      {inf, INT_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(oneShotIntervalMilliseconds(c.seconds), c.milliseconds) << c.seconds;
  }
}

TEST(OneShotTimer, FiresOnceFromTheEventLoopAndNeverEarly) {
  QObject context;
  int calls = 0;
  const int pending = pendingOneShotTimers();
  QElapsedTimer clock;
  clock.start();
  qint64 firedAfter = -1;
  scheduleOneShot(0.0153, &context, [&] {
    ++calls;
    firedAfter = clock.nsecsElapsed();
  });
  EXPECT_EQ(calls, 0);  // not inside the call that schedules it
  EXPECT_EQ(pendingOneShotTimers(), pending + 1);
  EXPECT_TRUE(view_test::waitUntil([&] { return calls > 0; }));
  EXPECT_GE(firedAfter, 15300000);
  EXPECT_EQ(pendingOneShotTimers(), pending);
  QTest::qWait(50);
  EXPECT_EQ(calls, 1);
}

TEST(OneShotTimer, ATimerWhoseContextIsGoneNeverFires) {
  auto context = std::make_unique<QObject>();
  int calls = 0;
  const int pending = pendingOneShotTimers();
  scheduleOneShot(0.01, context.get(), [&] { ++calls; });
  scheduleOneShot(0.0, context.get(), [&] { ++calls; });
  EXPECT_EQ(pendingOneShotTimers(), pending + 2);
  context.reset();
  EXPECT_TRUE(view_test::waitUntil([&] { return pendingOneShotTimers() == pending; }));
  QTest::qWait(50);
  EXPECT_EQ(calls, 0);
}
