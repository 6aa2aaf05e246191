// The wrap of a wished time into the data's range: the results of plain
// repeated subtraction or addition of the span, exact remainders where that
// would not end, and minTime where there is no range to wrap into.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/TimeWrap.h"

TEST(TimeWrap, TakesTheSpanOffAboveAndAddsItBelow) {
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
      // So far out that the span is lost in the rounding of t: the exact
      // remainder. 10^17 + 48 = 10 + (10^16 - 1) * 10 + 8.
      {1e17 + 48.0, 18.0},
      {-(1e17 + 48.0), 12.0},
      {1e17, 20.0},
      {inf, 10.0},
      {-inf, 10.0},
      {std::nan(""), 10.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wrapTime(c.t, 10.0, 20.0), c.expected) << "t = " << c.t;
  }
  const double far = wrapTime(1e300, 10.0, 20.0);
  EXPECT_GE(far, 10.0);
  EXPECT_LE(far, 20.0);
}

// A single instant, no data read (both ends 0) and a read that took no
// record (minTime above maxTime) leave nothing to wrap into: minTime.
TEST(TimeWrap, WithoutARangeGivesMinTime) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double t, minTime, maxTime;
  };
  const Case cases[] = {
      {15.0, 10.0, 10.0}, {3.0, 10.0, 10.0}, {10.0, 10.0, 10.0},
      {3.0, 0.0, 0.0},    {7.0, 1e50, 0.0}, {7.0, inf, -inf},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wrapTime(c.t, c.minTime, c.maxTime), c.minTime)
        << c.t << " in " << c.minTime << " to " << c.maxTime;
  }
  // An end at infinity leaves no span to wrap by: the time is kept within.
  EXPECT_EQ(wrapTime(-5.0, 0.0, inf), 0.0);
  EXPECT_EQ(wrapTime(5.0, 0.0, inf), 5.0);
}
