/*
 * Checks how a look turns the time range of a data set into display settings. The first look
 * derives its window and speed from the span between two stamps, while the classic one ignores the
 * span and keeps the old appearance.
 */
#include <gtest/gtest.h>

#include "model/Look.h"

TEST(Look, ActivityFollowsTheDataAndClassicIsTheDefaults) {
  struct Case {
    double seconds, natural;
  };
  // The result snaps to a fixed step: 4 hours gives 3 hours and 5 hours gives 6. Zero and negative
  // input fall to 60, and huge input stops at 31536000, which is 365 days.
  const Case cases[] = {{10, 60},          {3500, 3600},       {4 * 3600, 3 * 3600}, {5 * 3600, 6 * 3600},
                        {16736181.0 / 50, 259200}, {1e12, 31536000}, {0, 60},            {-5, 60}};
  for (const Case& c : cases) EXPECT_EQ(naturalDuration(c.seconds), c.natural) << c.seconds;

  // The message log of the benchmarks: 193 days.
  const LookValues activity = lookValuesFor(Look::kActivity, 1082008561.0, 1098744742.0);
  EXPECT_EQ(activity.window, 259200.0);  // 3 days
  EXPECT_EQ(activity.speed, (1098744742.0 - 1082008561.0) / 60.0);
  EXPECT_TRUE(activity.fade);
  EXPECT_EQ(activity.showNodes, NodeLifeRule::kSeen);
  EXPECT_EQ(activity.placeNew, NewNodePlacement::kNear);
  EXPECT_GT(activity.lineColor[0], 0.5f);
  EXPECT_GT(activity.nodeRepulsion, 0.0f);
  EXPECT_GT(activity.centerPull, 0.0f);
  EXPECT_TRUE(activity.nodeSizeByActivity);
  EXPECT_TRUE(activity.nodeColorByRecency);
  EXPECT_EQ(activity.labels, 10);
  EXPECT_TRUE(activity.follow);

  const LookValues still = lookValuesFor(Look::kActivity, 100.0, 100.0);  // one stamp
  // A zero span is a case of its own: naturalDuration(0) would give 60, but the window here is a
  // whole day.
  EXPECT_EQ(still.window, 86400.0);
  EXPECT_EQ(still.speed, 0.0);

  const LookValues classic = lookValuesFor(Look::kClassic, 0.0, 1e6);
  const LookValues defaults;
  EXPECT_EQ(classic.window, 0.0);
  EXPECT_EQ(classic.speed, 0.0);
  EXPECT_FALSE(classic.fade);
  EXPECT_EQ(classic.showNodes, NodeLifeRule::kAll);
  EXPECT_EQ(classic.placeNew, NewNodePlacement::kKeep);
  EXPECT_EQ(classic.lineColor, defaults.lineColor);
  EXPECT_EQ(classic.nodeRepulsion, 0.0f);
  EXPECT_EQ(classic.centerPull, 0.0f);
  EXPECT_FALSE(classic.nodeSizeByActivity);
  EXPECT_FALSE(classic.nodeColorByRecency);
  EXPECT_EQ(classic.labels, 0);
  EXPECT_FALSE(classic.follow);
}
