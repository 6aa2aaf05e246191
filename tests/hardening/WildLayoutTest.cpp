// Numerically wild layout settings typed into the panel: a huge or negative
// spring constant, a huge repel force, a push in every step. The positions
// may run off to infinity or become NaN, but the clock goes on ticking
// through the data's time range, every frame is drawn, presses are handled,
// and "Reset positions" scatters the nodes over the initial region again.
//
// The clock is driven tick by tick through advanceTime, with a rate so long
// that the timer each tick schedules never fires during the test.

#include <gtest/gtest.h>

#include <QLabel>

#include <cmath>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "TestSupport.h"
#include "WindowChecks.h"

using app_test::AppWindow;
using hardening::expectDrawsAndPicks;
using hardening::expectRecoversWithDefaults;

namespace {

struct Wild {
  const char* name;
  std::vector<std::pair<const char*, const char*>> fields;  // field, text typed
};

const Wild kWild[] = {
    {"SpringConstantHuge", {{"springConstant", "1e30"}}},
    {"SpringConstantNegative", {{"springConstant", "-5"}}},
    {"SpringConstantInfinite", {{"springConstant", "inf"}}},
    {"RepelForceHuge", {{"repelForce", "1e30"}}},
    {"RepelEveryStep", {{"repelFrameSkip", "-1"}}},
    {"AllAtOnce",
     {{"springConstant", "1e30"}, {"repelForce", "1e30"}, {"repelFrameSkip", "-1"}}},
};

size_t nonFinite(const std::vector<Node>& nodes) {
  size_t count = 0;
  for (const Node& node : nodes) count += !(std::isfinite(node.x) && std::isfinite(node.y));
  return count;
}

void PrintTo(const Wild& wild, std::ostream* out) { *out << wild.name; }

class WildLayout : public testing::TestWithParam<Wild> {};

}  // namespace

TEST_P(WildLayout, KeepsTickingAndDrawingAndResetScattersAgain) {
  dynnet_test::TempDir dir;
  AppWindow app;
  app.enter("dataSet", QString::fromStdString(hardening::writeBusyDataSet(dir, 12, 20)));
  DynamicNetwork& model = app.model();
  DynamicNetworkOpenGLView& view = app.view();
  ASSERT_EQ(model.nodeCount(), 12);
  const double minTime = model.minTime(), maxTime = model.maxTime();
  ASSERT_GT(maxTime, minTime);

  for (const auto& [field, text] : GetParam().fields) app.enter(field, text);
  app.enter("animationRate", "1e9");
  app.click(app.animate());
  ASSERT_TRUE(view.playing());

  // Enough ticks to blow the layout up and to wrap around the data's range
  // (20 time stamps, a jump every fourth tick).
  constexpr int kTicks = 120;
  double previous = view.time();
  int moved = 0;
  for (int tick = 0; tick < kTicks; ++tick) {
    view.advanceTime();
    ASSERT_GE(view.time(), minTime);
    ASSERT_LE(view.time(), maxTime);
    moved += view.time() != previous;
    previous = view.time();
    if (tick % 30 == 29) expectDrawsAndPicks(app);
  }
  EXPECT_EQ(moved, kTicks);
  RecordProperty("non_finite_nodes_after_ticks", static_cast<int>(nonFinite(model.nodes())));

  // The scatter itself puts every node on a finite point of the region,
  // whatever the layout made of the positions before.
  QTest::mouseClick(app.resetButton(), Qt::LeftButton);
  for (const Node& node : model.nodes()) {
    ASSERT_TRUE(node.x >= 0.0f && node.x <= 1.0f && node.y >= 0.0f && node.y <= 1.0f)
        << node.x << ", " << node.y;
  }
  expectDrawsAndPicks(app);
  for (int tick = 0; tick < 8; ++tick) view.advanceTime();
  RecordProperty("non_finite_nodes_after_reset_and_ticks",
                 static_cast<int>(nonFinite(model.nodes())));
  expectDrawsAndPicks(app);

  app.click(app.animate());
  EXPECT_FALSE(view.playing());
  expectRecoversWithDefaults(app);
}

INSTANTIATE_TEST_SUITE_P(Settings, WildLayout, testing::ValuesIn(kWild),
                         [](const testing::TestParamInfo<Wild>& info) { return info.param.name; });
