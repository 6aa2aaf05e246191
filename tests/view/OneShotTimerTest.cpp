// The one-shot timer service: whole milliseconds not shorter than the
// interval (within a nanosecond), one call from the event loop, none once the
// context is gone.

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
      // Whole milliseconds but for the rounding of a binary fraction or of
      // a float rate widened: no millisecond more.
      {0.001, 1},                          // the double lies just above 1 ms
      {0.05, 50},
      {static_cast<double>(0.001f), 1},    // 1.0000000475 ms
      {static_cast<double>(0.05f), 50},    // 50.000000745 ms
      {static_cast<double>(0.01f), 10},    // 9.99999977648... ms
      {0.0010001, 2},                      // a tenth of a microsecond over
      {1e-12, 0},                          // within the tolerance of 0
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

// A timer counts on the count it is given, the shared one by default.
TEST(OneShotTimer, FiresOnceFromTheEventLoopAndNeverEarly) {
  QObject context;
  OneShotTimerCount count;
  int calls = 0;
  const int shared = pendingOneShotTimers();
  QElapsedTimer clock;
  clock.start();
  qint64 firedAfter = -1;
  scheduleOneShot(
      0.0153, &context,
      [&] {
        ++calls;
        firedAfter = clock.nsecsElapsed();
      },
      count);
  EXPECT_EQ(calls, 0);  // not inside the call that schedules it
  EXPECT_EQ(count.pending(), 1);
  EXPECT_EQ(pendingOneShotTimers(), shared);
  EXPECT_TRUE(view_test::waitUntil([&] { return calls > 0; }));
  EXPECT_GE(firedAfter, 15300000);
  EXPECT_EQ(count.pending(), 0);
  QTest::qWait(50);
  EXPECT_EQ(calls, 1);
}

TEST(OneShotTimer, ATimerWhoseContextIsGoneNeverFires) {
  auto context = std::make_unique<QObject>();
  OneShotTimerCount count;
  int calls = 0;
  scheduleOneShot(0.01, context.get(), [&] { ++calls; }, count);
  scheduleOneShot(0.0, context.get(), [&] { ++calls; }, count);
  EXPECT_EQ(count.pending(), 2);
  context.reset();
  EXPECT_TRUE(view_test::waitUntil([&] { return count.pending() == 0; }));
  QTest::qWait(50);
  EXPECT_EQ(calls, 0);
}
