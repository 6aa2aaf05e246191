// Zoom, pan and fit through the real widget: wheel events, drags with the
// left and middle buttons, the + and - keys, fitToNodes, and the signal that
// reports every change of the bounds. The rectangle arithmetic is checked
// through what the user sees: the model point under the pointer, and where
// a node is drawn.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <limits>
#include <vector>

#include "ViewTestSupport.h"
#include "model/NodePicking.h"

using view_test::addNode;
using view_test::findColour;
using view_test::ViewWindow;

namespace {

const QColor kRed(255, 0, 0);

// The model point under a point of the widget (y downwards), as a press
// there would map it.
Point modelPointUnder(const DynamicNetworkOpenGLView& view, QPointF at) {
  const float height = static_cast<float>(view.height());
  return modelPointOfPress({static_cast<float>(at.x()), height - static_cast<float>(at.y())},
                           {static_cast<float>(view.width()), height}, view.drawingBounds());
}

void turnWheel(DynamicNetworkOpenGLView& view, QPointF at, int eighthsOfADegree) {
  QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, eighthsOfADegree), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&view, &event);
}

void moveHolding(DynamicNetworkOpenGLView& view, Qt::MouseButton button, QPointF to) {
  QMouseEvent event(QEvent::MouseMove, to, view.mapToGlobal(to), Qt::NoButton, button,
                    Qt::NoModifier);
  QApplication::sendEvent(&view, &event);
}

// A press at `from`, moves to `to` in a few steps, and the release there.
void drag(DynamicNetworkOpenGLView& view, Qt::MouseButton button, QPoint from, QPoint to) {
  QTest::mousePress(&view, button, Qt::NoModifier, from);
  for (int step = 1; step <= 4; ++step) moveHolding(view, button, from + (to - from) * step / 4);
  QTest::mouseRelease(&view, button, Qt::NoModifier, to);
}

bool near(Rect a, Rect b, float tolerance = 1e-5f) {
  return std::fabs(a.origin.x - b.origin.x) <= tolerance &&
         std::fabs(a.origin.y - b.origin.y) <= tolerance &&
         std::fabs(a.size.width - b.size.width) <= tolerance &&
         std::fabs(a.size.height - b.size.height) <= tolerance;
}

}  // namespace

// Wherever the pointer is, the model point under it stays under it as the
// wheel zooms in or out; each notch zooms by the same factor, and every
// change is reported with the bounds in force.
TEST(ViewNavigation, TheWheelZoomsAboutThePointUnderThePointer) {
  ViewWindow shown(500, 400);
  DynamicNetworkOpenGLView& view = shown.view();
  QSignalSpy reported(&view, &DynamicNetworkOpenGLView::drawingBoundsChanged);
  struct Case {
    QPointF at;
    int delta;  // eighths of a degree: 120 a notch, upwards zooms in
  };
  const Case cases[] = {
      {{250, 200}, 120}, {{10, 390}, 120}, {{480.5, 12.25}, -240}, {{100, 300}, 60},
      {{499, 0}, -120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.at.x() << ", " << c.at.y() << " by " << c.delta);
    const Rect before = view.drawingBounds();
    const Point under = modelPointUnder(view, c.at);
    reported.clear();
    turnWheel(view, c.at, c.delta);
    const Rect after = view.drawingBounds();
    const Point stays = modelPointUnder(view, c.at);
    EXPECT_NEAR(stays.x, under.x, 1e-5);
    EXPECT_NEAR(stays.y, under.y, 1e-5);
    const double factor = std::pow(1.25, c.delta / 120.0);
    EXPECT_NEAR(after.size.width, before.size.width / factor, 1e-5);
    EXPECT_NEAR(after.size.height, before.size.height / factor, 1e-5);
    ASSERT_EQ(reported.count(), 1);
    EXPECT_EQ(reported.at(0).at(0).value<Rect>(), after);
  }
}

// A drag pans by the distance dragged: the node pressed on follows the
// pointer. A left press picks on the press as always, and the drag after it
// keeps that selection; the middle button pans and picks nothing.
TEST(ViewNavigation, ADragPansByTheDraggedDistance) {
  ViewWindow shown(500, 500);
  DynamicNetworkOpenGLView& view = shown.view();
  DynamicNetwork model;
  addNode(model, 0.5f, 0.5f);  // at (250, 250)
  model.uniqueNames()[0] = "Alpha";
  view.setModel(&model);
  const QRect drawn = findColour(view.grabFramebuffer(), kRed).bounds;
  ASSERT_EQ(drawn, QRect(248, 248, 4, 4));
  view.setPointColor(kRed);

  struct Case {
    Qt::MouseButton button;
    QPoint by;
  };
  const Case cases[] = {{Qt::LeftButton, {40, 30}}, {Qt::MiddleButton, {-60, 25}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "button " << c.button);
    view.setDrawingBounds(Rect{{-0.5f, -0.5f}, {2.0f, 2.0f}});
    view.clearSelection();
    const Point pressed = modelPointUnder(view, QPointF(250, 250));
    drag(view, c.button, {250, 250}, QPoint(250, 250) + c.by);
    const Point under = modelPointUnder(view, QPointF(QPoint(250, 250) + c.by));
    EXPECT_NEAR(under.x, pressed.x, 1e-5);
    EXPECT_NEAR(under.y, pressed.y, 1e-5);
    EXPECT_EQ(view.selectedNode(), c.button == Qt::LeftButton ? 0 : -1);
    EXPECT_EQ(findColour(view.grabFramebuffer(), c.button == Qt::LeftButton ? Qt::white : kRed).bounds,
              drawn.translated(c.by));
  }

  // A press that moves less than the drag distance pans nothing and picks
  // exactly as a still press does.
  const Rect bounds{{-0.5f, -0.5f}, {2.0f, 2.0f}};
  view.setDrawingBounds(bounds);
  const int within = QApplication::startDragDistance() - 1;
  ASSERT_GE(within, 1);
  QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, {250, 250});
  moveHolding(view, Qt::LeftButton, QPointF(250 + within, 250));
  QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, {250 + within, 250});
  EXPECT_EQ(view.drawingBounds(), bounds);
  EXPECT_EQ(view.selectedNode(), 0);
  EXPECT_EQ(view.selectedEmployee()->text(), QString("Alpha"));
  QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, {30, 30});
  EXPECT_EQ(view.drawingBounds(), bounds);
  EXPECT_EQ(view.selectedNode(), -1);
}

// + and - (and = for + without the shift) zoom about the centre once the
// view has the focus, which a click gives it; zoomBy does the same, and
// refuses factors that are no zoom.
TEST(ViewNavigation, KeysAndZoomByZoomAboutTheCentre) {
  ViewWindow shown(400, 400);
  DynamicNetworkOpenGLView& view = shown.view();
  EXPECT_EQ(view.focusPolicy(), Qt::ClickFocus);
  const Rect start{{0.0f, 0.0f}, {4.0f, 2.0f}};
  struct Case {
    const char* what;
    int key;  // 0: zoomBy(factor) instead
    double factor;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"+", Qt::Key_Plus, 1.25},  {"=", Qt::Key_Equal, 1.25}, {"-", Qt::Key_Minus, 0.8},
      {"zoomBy 2", 0, 2.0},       {"zoomBy 0.1", 0, 0.1},     {"zoomBy 0", 0, 0.0},
      {"zoomBy -2", 0, -2.0},     {"zoomBy NaN", 0, nan},     {"zoomBy inf", 0, inf},
      {"zoomBy 1e30", 0, 1e30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view.setDrawingBounds(start);
    if (c.key != 0) {
      QTest::keyClick(&view, static_cast<Qt::Key>(c.key));
    } else {
      view.zoomBy(c.factor);
    }
    const bool refused = !(c.factor > 0.0) || std::isinf(c.factor) || c.factor > 1e20;
    const Rect expected =
        refused ? start
                : Rect{{2.0f - static_cast<float>(2.0 / c.factor), 1.0f - static_cast<float>(1.0 / c.factor)},
                       {static_cast<float>(4.0 / c.factor), static_cast<float>(2.0 / c.factor)}};
    EXPECT_TRUE(near(view.drawingBounds(), expected))
        << view.drawingBounds().origin.x << " " << view.drawingBounds().size.width;
  }
}

// Fit: the box of the nodes at finite positions, 5 % more on every side,
// widened to the view's proportions about its centre.
TEST(ViewNavigation, FitToNodesShowsEveryNodeAtAFinitePosition) {
  ViewWindow shown(400, 200);
  DynamicNetworkOpenGLView& view = shown.view();
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Rect start{{-0.5f, -0.5f}, {2.0f, 2.0f}};
  struct Case {
    const char* what;
    std::vector<Point> nodes;
    Rect fitted;
  };
  const Case cases[] = {
      // 10 by 2, then 11 by 2.2, widened to 11 by 5.5 for a view twice as wide
      {"wide box", {{0, 0}, {10, 2}, {5, 1}}, {{-0.5f, -1.75f}, {11.0f, 5.5f}}},
      // 1 by 4: 1.1 by 4.4, then 8.8 by 4.4
      {"tall box and stray positions", {{2, 1}, {nan, 0}, {3, 5}, {inf, 1}, {2, -inf}},
       {{-1.9f, 0.8f}, {8.8f, 4.4f}}},
      {"one node keeps the size", {{7, 7}}, {{6.0f, 6.0f}, {2.0f, 2.0f}}},
      {"no finite node", {{nan, nan}, {inf, 0}}, start},
      {"no node", {}, start},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DynamicNetwork model;
    for (const Point& node : c.nodes) addNode(model, node.x, node.y);
    view.setModel(&model);
    view.setDrawingBounds(start);
    QSignalSpy reported(&view, &DynamicNetworkOpenGLView::drawingBoundsChanged);
    view.fitToNodes();
    EXPECT_TRUE(near(view.drawingBounds(), c.fitted))
        << view.drawingBounds().origin.x << ", " << view.drawingBounds().origin.y << " "
        << view.drawingBounds().size.width << " x " << view.drawingBounds().size.height;
    EXPECT_EQ(reported.count(), near(c.fitted, start) ? 0 : 1);
    view.setModel(nullptr);
  }
  view.fitToNodes();  // no model
  EXPECT_EQ(view.drawingBounds(), start);
}

// selectNode is a click on the node; clearSelection a click on nothing.
TEST(ViewNavigation, SelectNodeAndClearSelectionActAsClicks) {
  ViewWindow shown(500, 500);
  DynamicNetworkOpenGLView& view = shown.view();
  view.selectNode(0);  // no model: nothing happens
  EXPECT_EQ(view.selectedNode(), -1);
  DynamicNetwork model;
  addNode(model, 0.5f, 0.5f);
  addNode(model, 1.0f, 1.0f);
  model.uniqueNames()[1] = "Beta";
  view.setModel(&model);

  view.selectNode(1);
  EXPECT_EQ(view.selectedNode(), 1);
  EXPECT_EQ(view.selectedEmployee()->text(), QString("Beta"));
  EXPECT_EQ(findColour(view.grabFramebuffer(), Qt::white, 0).bounds, QRect(373, 123, 4, 4));
  view.selectNode(0);  // no name: the empty one, entered for it
  EXPECT_EQ(view.selectedNode(), 0);
  EXPECT_EQ(view.selectedEmployee()->text(), QString());
  EXPECT_EQ(model.uniqueNames().count(0), 1u);
  for (const int32_t id : {2, -1, -5}) {
    view.selectNode(1);
    view.selectNode(id);
    EXPECT_EQ(view.selectedNode(), -1) << id;
    EXPECT_EQ(view.selectedEmployee()->text(), QString()) << id;
  }
  view.selectNode(1);
  view.clearSelection();
  EXPECT_EQ(view.selectedNode(), -1);
  EXPECT_EQ(view.selectedEmployee()->text(), QString());
  EXPECT_EQ(findColour(view.grabFramebuffer(), Qt::white, 0).count, 0);
}

// frameDrawn comes once for every frame drawn.
TEST(ViewNavigation, FrameDrawnComesWithEveryFrame) {
  ViewWindow shown(200, 200);
  DynamicNetworkOpenGLView& view = shown.view();
  QSignalSpy frames(&view, &DynamicNetworkOpenGLView::frameDrawn);
  view.grabFramebuffer();
  EXPECT_EQ(frames.count(), 1);
  view.grabFramebuffer();
  EXPECT_EQ(frames.count(), 2);
}
