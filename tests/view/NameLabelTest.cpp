// The name label: its looks, its place computed from the view's first
// geometry and kept at the top-right corner across resizes, and its place
// above the drawing on the screen.

#include <gtest/gtest.h>

#include <QLabel>
#include <QScreen>
#include <QTest>

#include "ViewTestSupport.h"

using view_test::addNode;
using view_test::describePixel;
using view_test::pixelIs;
using view_test::ViewWindow;

TEST(NameLabel, IsWhiteBoldTextOnTranslucentBlackAlignedRight) {
  DynamicNetworkOpenGLView view;
  const QLabel* label = view.selectedEmployee();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->parentWidget(), &view);
  EXPECT_EQ(label->size(), QSize(250, 20));
  EXPECT_EQ(label->text(), QString());
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 255, 255));
  EXPECT_EQ(label->palette().color(QPalette::Window), QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.4f));
  EXPECT_TRUE(label->autoFillBackground());
  EXPECT_TRUE(label->font().bold());
  EXPECT_EQ(label->font().pointSizeF(), 10.0);
  EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_EQ(label->frameShape(), QFrame::NoFrame);
  EXPECT_FALSE(label->textInteractionFlags() & Qt::TextEditable);
}

// The label's frame is 250 by 20 with its corner at the view's top-right,
// computed from the view's origin measured from the bottom-left of its
// parent: a view whose origin is not (0, 0) gets its label shifted by it
// (right by x, up by y), whatever room that leaves it.
TEST(NameLabel, SitsAtTheTopRightCornerOfTheFirstGeometry) {
  struct Case {
    const char* what;
    QSize window;
    QRect view;
    QRect label;  // in the view's widget coordinates
  };
  const Case cases[] = {
      {"filling the window", {500, 400}, {0, 0, 500, 400}, {250, 0, 250, 20}},
      {"100 in from the left", {600, 400}, {100, 0, 500, 400}, {350, 0, 250, 20}},
      {"at the bottom of a taller window", {500, 500}, {0, 100, 500, 400}, {250, 0, 250, 20}},
      {"100 above the bottom", {500, 500}, {0, 0, 500, 400}, {250, -100, 250, 20}},
      {"in the middle", {700, 600}, {50, 100, 600, 300}, {400, -200, 250, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ViewWindow shown(c.window, c.view);
    EXPECT_EQ(shown.view().selectedEmployee()->geometry(), c.label);
  }

  DynamicNetworkOpenGLView window;  // a view that is a window of its own
  window.resize(400, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.selectedEmployee()->geometry(), QRect(150, 0, 250, 20));
}

// After its first placement the label keeps to the view's top-right
// corner as the view is resized, at the offset from it that the first
// placement gave; moving, hiding and showing the view do not place it anew.
TEST(NameLabel, KeepsToTheTopRightCornerWhenTheViewIsResized) {
  struct Case {
    const char* what;
    QSize window;
    QRect view;
    QSize resized;
    QRect label;  // after the resize, in the view's widget coordinates
  };
  const Case cases[] = {
      {"filling the window", {500, 400}, {0, 0, 500, 400}, {300, 200}, {50, 0, 250, 20}},
      {"wider", {500, 400}, {0, 0, 500, 400}, {800, 600}, {550, 0, 250, 20}},
      {"100 in from the left", {600, 400}, {100, 0, 500, 400}, {400, 300}, {250, 0, 250, 20}},
      {"100 above the bottom", {500, 500}, {0, 0, 500, 400}, {640, 480}, {390, -100, 250, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ViewWindow shown(c.window, c.view);
    DynamicNetworkOpenGLView& view = shown.view();
    view.resize(c.resized);
    EXPECT_EQ(view.selectedEmployee()->geometry(), c.label);
    view.move(20, 30);
    view.hide();
    view.show();
    EXPECT_TRUE(dynnet_test::waitForRepaintPass(&view));
    EXPECT_EQ(view.selectedEmployee()->geometry(), c.label);
  }
}

// On the screen the label lies above the drawing: its black at 40 % alpha
// darkens a red node under it to 60 % red.
TEST(NameLabel, ShowsAboveTheDrawingOnTheScreen) {
  ViewWindow shown(500, 400);
  DynamicNetworkOpenGLView& view = shown.view();
  DynamicNetwork model;
  view.setDrawingBounds(Rect{{0.0f, 0.0f}, {500.0f, 400.0f}});  // one unit a pixel
  view.setPointSize(10);
  addNode(model, 300.5f, 390.5f);  // under the label, which spans x 250 to 500, y 0 to 20
  addNode(model, 100.5f, 390.5f);  // beside it
  view.setModel(&model);
  QScreen* screen = shown.window().screen();
  QImage screenshot;
  EXPECT_TRUE(view_test::waitUntil([&] {
    screenshot = screen->grabWindow(shown.window().winId()).toImage();
    return pixelIs(screenshot, 100, 9, QColor(255, 0, 0));
  })) << describePixel(screenshot, 100, 9);
  EXPECT_TRUE(pixelIs(screenshot, 300, 9, QColor(153, 0, 0), 2)) << describePixel(screenshot, 300, 9);
  EXPECT_TRUE(pixelIs(screenshot, 450, 9, QColor(0, 0, 0), 0)) << describePixel(screenshot, 450, 9);
  EXPECT_TRUE(pixelIs(screenshot, 300, 30, QColor(0, 0, 0), 0)) << describePixel(screenshot, 300, 30);
}
