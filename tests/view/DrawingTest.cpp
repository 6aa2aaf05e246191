// The picture the view draws, read back from its framebuffer: where the
// drawing bounds put the nodes, the point and line colours, what covers
// what, the background, the viewport after resizing, and which settings ask
// for a redraw.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "TestSupport.h"

using view_test::addNode;
using view_test::describePixel;
using view_test::findColour;
using view_test::PaintCounter;
using view_test::pixelIs;
using view_test::ViewWindow;

namespace {

const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);

}  // namespace

TEST(ViewDrawing, StartsWithItsDefaults) {
  DynamicNetworkOpenGLView view;
  EXPECT_EQ(view.model(), nullptr);
  EXPECT_EQ(view.animationRate(), 0.0003f);
  EXPECT_EQ(view.drawingBounds(), (Rect{{-0.5f, -0.5f}, {2.0f, 2.0f}}));
  EXPECT_EQ(view.lineColor(), QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.2f));
  EXPECT_EQ(view.pointColor(), QColor(Qt::red));
  EXPECT_EQ(view.modelFrameSkip(), 2);
  EXPECT_EQ(view.pointSize(), 4);
  EXPECT_FALSE(view.playing());
  EXPECT_EQ(view.selectedNode(), -1);
  ASSERT_NE(view.selectedEmployee(), nullptr);
  EXPECT_EQ(view.selectedEmployee()->text(), QString());
  EXPECT_EQ(view.time(), 0.0);
}

// With the default bounds, model x and y from -0.5 to 1.5 fill the view; a
// node is a square of 4 by 4 pixels in the point colour, y upwards.
TEST(ViewDrawing, DefaultBoundsMapTheModelSquareOntoTheWholeView) {
  struct Case {
    float x, y;
    QRect pixels;  // top-left origin, as the picture is read back
  };
  const Case cases[] = {
      {0.5f, 0.5f, QRect(248, 248, 4, 4)},      // the centre
      {0.0f, 1.0f, QRect(123, 123, 4, 4)},      // a quarter in, near the top
      {1.0f, 0.0f, QRect(373, 373, 4, 4)},      // three quarters in, near the bottom
      {-0.496f, -0.496f, QRect(0, 497, 3, 3)},  // one pixel from the bottom-left corner
      {1.496f, 1.496f, QRect(497, 0, 3, 3)},    // one pixel from the top-right corner
  };
  ViewWindow shown(500, 500);
  DynamicNetwork model;
  shown.view().setModel(&model);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "node at (" << c.x << ", " << c.y << ")");
    model.nodes().clear();
    addNode(model, c.x, c.y);
    const QImage picture = shown.view().grabFramebuffer();
    ASSERT_EQ(picture.size(), QSize(500, 500));
    const auto red = findColour(picture, kRed);
    EXPECT_EQ(red.bounds, c.pixels);
    EXPECT_EQ(red.count, c.pixels.width() * c.pixels.height());
    EXPECT_EQ(findColour(picture, kBlack).count, 500 * 500 - red.count);
  }
}

TEST(ViewDrawing, OtherBoundsAndSettingsReachThePicture) {
  ViewWindow shown(400, 200);
  DynamicNetwork model;
  addNode(model, 1.0f, 1.5f);
  DynamicNetworkOpenGLView& view = shown.view();
  view.setModel(&model);
  view.setDrawingBounds(Rect{{0.0f, 0.0f}, {4.0f, 2.0f}});
  view.setPointColor(QColor(0, 0, 255));
  view.setPointSize(7);
  const QImage picture = view.grabFramebuffer();
  // x = 1/4 of 400, y = 3/4 of 200 from the bottom; an odd size centres the
  // square on the pixel the vertex lies in.
  const auto blue = findColour(picture, QColor(0, 0, 255));
  EXPECT_EQ(blue.bounds, QRect(97, 46, 7, 7));
  EXPECT_EQ(blue.count, 49);
  EXPECT_EQ(findColour(picture, kRed).count, 0);
}

TEST(ViewDrawing, NoModelAndAnEmptyModelDrawOnlyTheBackground) {
  ViewWindow shown(300, 200);
  const QImage withoutModel = shown.view().grabFramebuffer();
  EXPECT_EQ(findColour(withoutModel, kBlack, 0).count, 300 * 200);

  DynamicNetwork model;
  shown.view().setModel(&model);
  const QImage emptyModel = shown.view().grabFramebuffer();
  EXPECT_EQ(findColour(emptyModel, kBlack, 0).count, 300 * 200);
}

// The edges come after the points, with neither blending nor depth test: a
// line in its colour runs through the points at its ends. A node's neighbour
// list gives one segment per entry.
TEST(ViewDrawing, LinesAreDrawnOverThePoints) {
  ViewWindow shown(500, 500);
  DynamicNetwork model;
  // The vertices lie a quarter pixel above row 250 (from the bottom), so the
  // horizontal line fills that row only; the points cover rows 248 to 251.
  const float y = 250.25f / 250.0f - 0.5f;
  addNode(model, 0.0f, y);  // column 125
  addNode(model, 1.0f, y);  // column 375
  model.nodes()[0].neighbors.push_back(1);
  DynamicNetworkOpenGLView& view = shown.view();
  view.setModel(&model);
  const int lineRow = 499 - 250, aboveRow = lineRow - 1, belowRow = lineRow + 1;

  view.setLineColor(kGreen);
  QImage picture = view.grabFramebuffer();
  // A line leaves out its last pixel: it spans columns 125 to 374.
  for (const int column : {125, 126, 373, 374}) {  // inside both end points
    EXPECT_TRUE(pixelIs(picture, column, lineRow, kGreen)) << describePixel(picture, column, lineRow);
    EXPECT_TRUE(pixelIs(picture, column, aboveRow, kRed)) << describePixel(picture, column, aboveRow);
    EXPECT_TRUE(pixelIs(picture, column, belowRow, kRed)) << describePixel(picture, column, belowRow);
  }
  EXPECT_TRUE(pixelIs(picture, 250, lineRow, kGreen)) << describePixel(picture, 250, lineRow);
  EXPECT_TRUE(pixelIs(picture, 250, aboveRow, kBlack)) << describePixel(picture, 250, aboveRow);

  // The default line colour (0.1, 0.1, 0.1) with alpha 0.2: the alpha makes
  // nothing translucent, the line is drawn dark grey over the red.
  view.setLineColor(QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.2f));
  picture = view.grabFramebuffer();
  const QColor darkGrey(26, 26, 26);
  for (const int column : {125, 250, 374}) {
    EXPECT_TRUE(pixelIs(picture, column, lineRow, darkGrey, 1))
        << describePixel(picture, column, lineRow);
  }

  // Entries naming no node are passed over; the rest is drawn all the same.
  model.nodes()[1].neighbors.push_back(7);
  picture = view.grabFramebuffer();
  EXPECT_TRUE(pixelIs(picture, 250, lineRow, darkGrey, 1)) << describePixel(picture, 250, lineRow);
}

// The selected node is drawn once more after everything else: neither a
// line through it nor a later node at the same place hides its white.
TEST(ViewDrawing, TheSelectedNodeIsDrawnOnTop) {
  ViewWindow shown(500, 500);
  DynamicNetwork model;
  const float y = 250.25f / 250.0f - 0.5f;  // the line fills row 249 (top-down)
  addNode(model, 0.0f, y);
  addNode(model, 0.5f, y);  // the selected node, under the line
  addNode(model, 1.0f, y);
  addNode(model, 0.5f, y);  // a later node at the same place
  model.nodes()[0].neighbors.push_back(2);
  DynamicNetworkOpenGLView& view = shown.view();
  view.setModel(&model);
  view.setLineColor(kGreen);
  const int lineRow = 499 - 250;
  QImage picture = view.grabFramebuffer();
  ASSERT_TRUE(pixelIs(picture, 250, lineRow, kGreen)) << describePixel(picture, 250, lineRow);

  view.selectNode(1);
  picture = view.grabFramebuffer();
  const auto white = findColour(picture, QColor(255, 255, 255), 0);
  EXPECT_EQ(white.bounds, QRect(248, 248, 4, 4));  // rows 248 to 251 hold the line row
  EXPECT_EQ(white.count, 16);
  EXPECT_TRUE(pixelIs(picture, 200, lineRow, kGreen)) << describePixel(picture, 200, lineRow);
}

// The viewport follows the view's size: after a resize the drawing bounds
// still fill the whole view.
TEST(ViewDrawing, ViewportFollowsTheViewsSize) {
  ViewWindow shown(500, 500);
  DynamicNetwork model;
  addNode(model, 0.5f, 0.5f);
  addNode(model, 1.0f, 1.0f);
  shown.view().setModel(&model);
  // Centre (250, 250); (1, 1) at three quarters: (375, 375) from the bottom.
  EXPECT_EQ(findColour(shown.view().grabFramebuffer(), kRed).bounds,
            QRect(QPoint(248, 123), QPoint(376, 251)));

  shown.view().resize(300, 200);
  const QImage picture = shown.view().grabFramebuffer();
  ASSERT_EQ(picture.size(), QSize(300, 200));
  // Centre (150, 100); (1, 1) at three quarters: (225, 150) from the bottom.
  EXPECT_EQ(findColour(picture, kRed).bounds, QRect(QPoint(148, 48), QPoint(226, 101)));
  EXPECT_EQ(findColour(picture, kRed).count, 32);
  EXPECT_TRUE(pixelIs(picture, 149, 99, kRed)) << describePixel(picture, 149, 99);
  EXPECT_TRUE(pixelIs(picture, 224, 49, kRed)) << describePixel(picture, 224, 49);
}

// The settings that change the picture ask for one redraw each; the rate and
// the frame skip, which only the clock reads, ask for none; so do play and
// stop when there is nothing to play.
TEST(ViewDrawing, SettersThatChangeThePictureRequestARedraw) {
  ViewWindow shown(200, 200);
  DynamicNetworkOpenGLView& view = shown.view();
  DynamicNetwork model;
  PaintCounter paints(&view);
  struct Case {
    const char* setter;
    std::function<void()> call;
    int redraws;
  };
  const Case cases[] = {
      {"setModel", [&] { view.setModel(&model); }, 1},
      {"setDrawingBounds", [&] { view.setDrawingBounds(Rect{{0, 0}, {1, 1}}); }, 1},
      {"setLineColor", [&] { view.setLineColor(Qt::blue); }, 1},
      {"setPointColor", [&] { view.setPointColor(Qt::green); }, 1},
      {"setPointSize", [&] { view.setPointSize(9); }, 1},
      {"setPointColor with the colour held", [&] { view.setPointColor(view.pointColor()); }, 1},
      {"setAnimationRate", [&] { view.setAnimationRate(0.5f); }, 0},
      {"setModelFrameSkip", [&] { view.setModelFrameSkip(7); }, 0},
      {"setTime", [&] { view.setTime(5.0); }, 1},
      {"play with no data set", [&] { view.play(); }, 0},
      {"stop", [&] { view.stop(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setter);
    // settle and countAfterRepaintPass wait a refresh period past a
    // repaint pass: the clock's redraws (setTime) come through the frame cap.
    paints.settle();
    c.call();
    if (c.redraws > 0) {
      EXPECT_TRUE(view_test::waitUntil([&] { return paints.count() >= c.redraws; }));
    }
    EXPECT_EQ(paints.countAfterRepaintPass(), c.redraws);
  }
  EXPECT_EQ(view.animationRate(), 0.5f);
  EXPECT_EQ(view.modelFrameSkip(), 7);
  EXPECT_EQ(view.pointSize(), 9);
  EXPECT_EQ(view.drawingBounds(), (Rect{{0, 0}, {1, 1}}));
}

// What reaches the screen: behind the drawing the user sees black, not the
// window's grey, although the cleared framebuffer is transparent black.
TEST(ViewDrawing, TheScreenShowsBlackBehindTheDrawing) {
  ViewWindow shown(QSize(400, 300), QRect(50, 40, 300, 200));
  DynamicNetwork model;
  addNode(model, 0.5f, 0.5f);
  shown.view().setModel(&model);
  QScreen* screen = shown.window().screen();
  ASSERT_NE(screen, nullptr);
  QImage screenshot;
  const QColor grey = shown.window().palette().color(QPalette::Window);
  ASSERT_NE(grey.rgb(), kBlack.rgb());
  EXPECT_TRUE(view_test::waitUntil([&] {
    screenshot = screen->grabWindow(shown.window().winId()).toImage();
    return pixelIs(screenshot, 50 + 149, 40 + 99, kRed);
  })) << describePixel(screenshot, 50 + 149, 40 + 99);
  EXPECT_TRUE(pixelIs(screenshot, 60, 50, kBlack, 0)) << describePixel(screenshot, 60, 50);
  EXPECT_TRUE(pixelIs(screenshot, 340, 230, kBlack, 0)) << describePixel(screenshot, 340, 230);
  EXPECT_TRUE(pixelIs(screenshot, 20, 20, grey, 0)) << describePixel(screenshot, 20, 20);
  EXPECT_TRUE(pixelIs(screenshot, 380, 280, grey, 0)) << describePixel(screenshot, 380, 280);
}

// A picture of the window (QWidget::grab) holds the view's drawing, as the
// screen does, with the name label over it; around a view placed inside
// the window, the window's grey.
TEST(ViewDrawing, APictureOfTheWindowShowsTheDrawing) {
  DynamicNetwork model;
  addNode(model, 0.5f, 0.5f);
  model.uniqueNames()[0] = "someone";
  {
    ViewWindow shown(400, 300);
    shown.view().setModel(&model);
    shown.view().selectNode(0);
    const QImage picture = shown.window().grab().toImage();
    ASSERT_EQ(picture.size(), QSize(400, 300));
    EXPECT_TRUE(pixelIs(picture, 199, 149, Qt::white)) << describePixel(picture, 199, 149);
    EXPECT_TRUE(pixelIs(picture, 60, 100, kBlack, 0)) << describePixel(picture, 60, 100);
    const QRect label = shown.view().selectedEmployee()->geometry();
    ASSERT_EQ(label, QRect(150, 0, 250, 20));
    EXPECT_GT(findColour(picture.copy(label), Qt::white, 40).count, 0);
  }
  ViewWindow shown(QSize(400, 300), QRect(50, 40, 300, 200));
  shown.view().setModel(&model);
  const QImage picture = shown.window().grab().toImage();
  EXPECT_TRUE(pixelIs(picture, 50 + 149, 40 + 99, kRed)) << describePixel(picture, 50 + 149, 40 + 99);
  const QColor grey = shown.window().palette().color(QPalette::Window);
  EXPECT_TRUE(pixelIs(picture, 20, 20, grey, 0)) << describePixel(picture, 20, 20);
}

TEST(ViewDrawing, LogsPrepareOpenGLOnceTheContextIsReady) {
  std::string log = dynnet_test::standardErrorOf([] {
    ViewWindow shown(200, 100);
    shown.view().grabFramebuffer();
    shown.view().resize(150, 100);
    shown.view().grabFramebuffer();
  });
  size_t lines = 0;
  for (size_t at = log.find(" prepareOpenGL\n"); at != std::string::npos;
       at = log.find(" prepareOpenGL\n", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u) << log;
  EXPECT_NE(log.find("] prepareOpenGL\n"), std::string::npos) << log;
}

// With a window of a length and fading on, each line keeps the share of
// the line colour's alpha that its age leaves (blended over the black); off,
// or with the latest stamp's rule, the lines are drawn as always. Nodes the
// node rule hides are not drawn, nor picked.
TEST(ViewDrawing, LinesFadeWithAgeAndHiddenNodesAreNotDrawn) {
  ViewWindow shown(500, 500);
  DynamicNetwork model;
  model.addEdgeFrom(0, 1, 60);   // age 40 of 100 at time 100: 0.6 left
  model.addEdgeFrom(2, 3, 100);  // age 0: all of it
  model.addEdgeFrom(4, 4, 200);  // node 4 acts later
  dynnet_test::standardErrorOf([&] { model.update(); });
  model.setTimeWindow(100);
  model.setTime(100);
  const float low = 150.25f / 250.0f - 0.5f, high = 350.25f / 250.0f - 0.5f;
  const float places[][2] = {{0.0f, low}, {1.0f, low}, {0.0f, high}, {1.0f, high}, {0.5f, 0.5f}};
  for (size_t v = 0; v < 5; ++v) {
    model.nodes()[v].x = places[v][0];
    model.nodes()[v].y = places[v][1];
  }
  DynamicNetworkOpenGLView& view = shown.view();
  view.setModel(&model);
  view.setLineColor(kGreen);
  const int lowRow = 499 - 150, highRow = 499 - 350;

  QImage picture = view.grabFramebuffer();
  EXPECT_TRUE(pixelIs(picture, 250, lowRow, kGreen)) << describePixel(picture, 250, lowRow);
  EXPECT_TRUE(pixelIs(picture, 250, highRow, kGreen)) << describePixel(picture, 250, highRow);
  const int allRed = findColour(picture, kRed).count;

  view.setFadeEdges(true);
  picture = view.grabFramebuffer();
  EXPECT_TRUE(pixelIs(picture, 250, lowRow, QColor(0, 153, 0), 2)) << describePixel(picture, 250, lowRow);
  EXPECT_TRUE(pixelIs(picture, 250, highRow, kGreen)) << describePixel(picture, 250, highRow);

  for (double length : {0.0, kWholePast}) {
    model.setTimeWindow(length);
    picture = view.grabFramebuffer();
    const int row = length == 0.0 ? highRow : lowRow;  // the latest stamp holds 2 -> 3 alone
    EXPECT_TRUE(pixelIs(picture, 250, row, kGreen)) << length << " " << describePixel(picture, 250, row);
  }

  model.setNodeLife(NodeLifeRule::kSeen);
  picture = view.grabFramebuffer();
  const auto red = findColour(picture, kRed);
  EXPECT_EQ(red.count, allRed - 16) << "node 4 has not acted yet";
  EXPECT_TRUE(pixelIs(picture, 250, 249, kBlack)) << describePixel(picture, 250, 249);
  QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(250, 250));
  EXPECT_EQ(view.selectedNode(), -1);
  model.setNodeLife(NodeLifeRule::kAll);
  QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(250, 250));
  EXPECT_EQ(view.selectedNode(), 4);
}
