/*
 * Asserts on a live window by clicking and typing into it, then reading back the picture, the
 * selection and the label. Both exported checks aim their press at node 0 by mapping its model
 * position to a widget pixel through the current drawing bounds. The recovery check overwrites the
 * panel's settings and scatters the nodes, so it belongs after the assertions that depend on them.
 */
#include "WindowChecks.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <algorithm>
#include <cstdio>

namespace hardening {

using app_test::AppWindow;
using app_test::PaintCounter;
using app_test::waitUntil;

// Zero-size bounds divide to infinity or NaN, which the range test turns away before any rounding
// to int. On false, *at is left untouched.
bool widgetPointOf(const DynamicNetworkOpenGLView& view, float x, float y, QPoint* at) {
  const Rect bounds = view.drawingBounds();
  const double fx = (static_cast<double>(x) - bounds.origin.x) / bounds.size.width;
  const double fy = (static_cast<double>(y) - bounds.origin.y) / bounds.size.height;
  if (!(fx >= 0.0 && fx <= 1.0 && fy >= 0.0 && fy <= 1.0)) return false;  // NaN too
  // A fraction of 1 would land one pixel past the edge: at width 400, 1.0 gives 400 and is cut to
  // 399. The y axis is flipped, so fraction 0 is the bottom row.
  const int px = std::min(view.width() - 1, static_cast<int>(std::lround(fx * view.width())));
  const int py = std::min(view.height() - 1,
                          static_cast<int>(std::lround(view.height() - fy * view.height())));
  *at = QPoint(px, py);
  return true;
}

namespace {

// The selection and the label say the same thing: no node and no text, or
// a node of the model and its name.
void expectSelectionAndLabelAgree(AppWindow& app) {
  DynamicNetworkOpenGLView& view = app.view();
  const int32_t selected = view.selectedNode();
  const QString label = view.selectedEmployee()->text();
  if (selected == -1) {
    EXPECT_EQ(label, QString());
    return;
  }
  // A failed ASSERT returns from this helper, which keeps a bad index away from uniqueNames()
  // below.
  ASSERT_GE(selected, 0);
  ASSERT_LT(static_cast<size_t>(selected), app.model().nodes().size());
  EXPECT_EQ(label, QString::fromStdString(app.model().uniqueNames()[selected]));
}

void click(DynamicNetworkOpenGLView& view, QPoint at) {
  QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at);
}

}  // namespace

void expectDrawsAndPicks(AppWindow& app) {
  DynamicNetworkOpenGLView& view = app.view();

  // A frame drawn on request, and one the event loop draws.
  const QImage picture = view.grabFramebuffer();
  // The grabbed image is in device pixels, the widget size in logical ones.
  EXPECT_EQ(picture.size(), view.size() * view.devicePixelRatio());
  // Counting starts before update(), which only schedules the paint.
  PaintCounter paints(&view);
  view.update();
  EXPECT_TRUE(waitUntil([&] { return paints.count() > 0; }));

  click(view, view.rect().center());
  expectSelectionAndLabelAgree(app);

  const std::vector<Node>& nodes = app.model().nodes();
  QPoint over;
  if (!nodes.empty() && widgetPointOf(view, nodes[0].x, nodes[0].y, &over)) {
    click(view, over);
    expectSelectionAndLabelAgree(app);
  }
}

void expectRecoversWithDefaults(AppWindow& app) {
  const struct {
    const char* field;
    const char* text;
  } defaults[] = {
      {"animationRate", "3e-4"},
      {"drawingBounds", "{{-0.5, -0.5}, {2, 2}}"},
      {"initRegion", "{{0, 0}, {1, 1}}"},
      {"modelFrameSkip", "2"},
      {"pointSize", "4"},
      {"repelForce", "4e-5"},
      {"repelFrameSkip", "20"},
      {"springConstant", "2"},
  };
  // The region must be in place before the reset click, which scatters over it. With these bounds,
  // coordinates 0 to 1 map to fractions 0.25 to 0.75, so node 0 is on screen for the press below.
  for (const auto& d : defaults) app.enter(d.field, d.text);
  QTest::mouseClick(app.resetButton(), Qt::LeftButton);

  const std::vector<Node>& nodes = app.model().nodes();
  ASSERT_FALSE(nodes.empty());
  for (const Node& node : nodes) {
    ASSERT_TRUE(node.x >= 0.0f && node.x <= 1.0f && node.y >= 0.0f && node.y <= 1.0f)
        << node.x << ", " << node.y;
  }

  DynamicNetworkOpenGLView& view = app.view();
  EXPECT_GT(app_test::countColour(view.grabFramebuffer(), Qt::red, 40), 0);

  // Node 0 has the lowest index, so a press within its radius selects it.
  QPoint over;
  ASSERT_TRUE(widgetPointOf(view, nodes[0].x, nodes[0].y, &over));
  click(view, over);
  EXPECT_EQ(view.selectedNode(), 0);
  EXPECT_EQ(view.selectedEmployee()->text(),
            QString::fromStdString(app.model().uniqueNames()[0]));
}

std::string writeBusyDataSet(const dynnet_test::TempDir& dir, int nodes, int stamps) {
  std::string text;
  char line[96];
  for (int s = 0; s < stamps; ++s) {
    for (int i = 0; i < nodes; ++i) {
      // Partners shift by one with each stamp, and some records name the same person twice: with
      // 12 nodes, stamp 5 and person 1 give 13 % 12 = 1.
      const int target = (i * 7 + s + 1) % nodes;
      // Stamp 75 is written as 01:15; times repeat from stamp 1440 on.
      std::snprintf(line, sizeof line, "2010-01-01 %02d:%02d:00\tperson %d\tperson %d\n",
                    s / 60 % 24, s % 60, i, target);
      text += line;
    }
  }
  return dir.write("busy.tsv", text);
}

}  // namespace hardening
