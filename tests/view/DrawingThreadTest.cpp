// The frames the view draws on its own thread against those paintGL draws
// on the main thread: what reaches the screen, pixel for pixel, and what
// grabFramebuffer gives.

#include <gtest/gtest.h>

#include <QLabel>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "ViewTestSupport.h"
#include "view/NetworkPainter.h"

using view_test::ViewWindow;

namespace {

// What the screen shows of the view.
QImage onScreen(DynamicNetworkOpenGLView& view) {
  return view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels that differ between two pictures of one size (all of them when the
// sizes differ), outside `skip`.
int differences(const QImage& a, const QImage& b, QRect skip = {}) {
  if (a.size() != b.size()) return a.width() * a.height() + 1;
  int count = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (skip.contains(x, y)) continue;
      count += (a.pixel(x, y) & 0xffffff) != (b.pixel(x, y) & 0xffffff);
    }
  }
  return count;
}

// The screen once it holds still: two reads in a row alike after every
// redraw asked for is served.
QImage settledScreen(DynamicNetworkOpenGLView& view) {
  QImage last;
  QImage now = onScreen(view);
  EXPECT_TRUE(view_test::waitUntil([&] {
    dynnet_test::waitForRedrawsAsked(&view);
    last = now;
    now = onScreen(view);
    return differences(last, now) == 0;
  }));
  return now;
}

// Twelve nodes on a ring, edges among them at times 10 to 120, the time at
// 100 with a window of 60 seconds: lines of several ages, nodes with and
// without active edges.
void fillModel(DynamicNetwork& model) {
  for (int32_t e = 0; e < 12; ++e) model.addEdgeFrom(e, (e * 5 + 3) % 12, 10.0 * (e + 1));
  model.addEdgeFrom(0, 6, 95.0);
  model.addEdgeFrom(6, 1, 99.0);
  dynnet_test::standardErrorOf([&] { model.update(); });
  model.setTimeWindow(60.0);
  model.setTime(100.0);
  for (size_t v = 0; v < model.nodes().size(); ++v) {
    const double angle = 6.2831853 * static_cast<double>(v) / 12.0;
    model.nodes()[v].x = static_cast<float>(0.5 + 0.4 * std::cos(angle));
    model.nodes()[v].y = static_cast<float>(0.5 + 0.4 * std::sin(angle));
  }
}

}  // namespace

// The screen shows the same picture whichever thread draws it, label
// included, and grabFramebuffer gives that picture (without the label),
// for a table of settings. Each case changes the picture: the thread's
// frame is seen once the screen has changed and holds still.
TEST(DrawingThread, TheScreenShowsWhatTheMainThreadDrawsAndTheGrabGivesIt) {
  ViewWindow shown(360, 280);
  DynamicNetworkOpenGLView& view = shown.view();
  ASSERT_TRUE(view.drawsOnThread()) << "this view draws on its thread by default";
  DynamicNetwork model;
  fillModel(model);
  view.setDrawingBounds(Rect{{0.0f, 0.0f}, {1.0f, 1.0f}});
  struct Case {
    const char* name;
    std::function<void()> set;
  };
  const Case cases[] = {
      {"the defaults", [&] { view.setModel(&model); }},
      {"a selected node, its name in the label, big points",
       [&] {
         view.selectNode(6);
         view.selectedEmployee()->setText(QStringLiteral("node six"));
         view.setPointSize(9);
       }},
      {"lines fading by age in another colour",
       [&] {
         view.setLineColor(QColor(40, 220, 90, 200));
         view.setFadeEdges(true);
       }},
      {"sizes and colours by activity, labels, a title and the story of the selection",
       [&] {
         view.setPaintSetting(&NetworkPaintSettings::nodeSize, NodeSizeRule::Activity);
         view.setPaintSetting(&NetworkPaintSettings::nodeColor, NodeColorRule::Recency);
         view.setPaintSetting(&NetworkPaintSettings::labels, 3);
         view.setPaintSetting(&NetworkPaintSettings::title, std::string("Ring"));
         view.setPaintSetting(&NetworkPaintSettings::selectedStory, true);
       }},
      {"no selection, nodes hidden by the node rule",
       [&] {
         view.clearSelection();
         model.setNodeLife(NodeLifeRule::kActive);
         view.update();
       }},
  };
  QImage before = settledScreen(view);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view.setDrawOnThread(true);
    c.set();
    ASSERT_TRUE(view_test::waitUntil([&] { return differences(before, onScreen(view)) > 0; }, 5000))
        << "the thread's frame never reached the screen";
    const QImage threaded = settledScreen(view);
    EXPECT_TRUE(view.drawsOnThread());
    view.setDrawOnThread(false);
    const QImage main = settledScreen(view);
    ASSERT_EQ(main.size(), QSize(360, 280));
    EXPECT_EQ(differences(main, threaded), 0);
    const QImage grabbed = view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(differences(grabbed, threaded, view.selectedEmployee()->geometry()), 0);
    QImage black(grabbed.size(), QImage::Format_RGB32);
    black.fill(Qt::black);
    EXPECT_GT(differences(grabbed, black), 20) << "too little drawn to compare";
    before = main;
  }
}

// A view whose native window is destroyed and made anew (QWidget::destroy
// and create, as Qt does when a window's kind changes): the thread lets go
// of the old window before it goes and draws on the new one.
TEST(DrawingThread, ANativeWindowMadeAnewIsDrawnOn) {
  struct Remade : DynamicNetworkOpenGLView {
    using DynamicNetworkOpenGLView::DynamicNetworkOpenGLView;
    void remake() {
      destroy();
      create();
    }
  };
  DynamicNetwork model;
  fillModel(model);
  ViewWindow shown(300, 200);
  // A view of a derived class draws on the thread when told to.
  auto* view = new Remade(&shown.window());
  view->setDrawOnThread(true);
  view->setGeometry(0, 0, 300, 200);
  view->setDrawingBounds(Rect{{0.0f, 0.0f}, {1.0f, 1.0f}});
  view->setModel(&model);
  view->show();
  shown.view().hide();
  QImage black(view->size(), QImage::Format_RGB32);
  black.fill(Qt::black);
  ASSERT_TRUE(view_test::waitUntil([&] { return differences(onScreen(*view), black) > 20; }, 5000))
      << "the thread drew nothing";
  view->remake();
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
  view->setPointColor(QColor(0, 200, 255));  // a picture the old window never showed
  EXPECT_TRUE(view_test::waitUntil(
      [&] { return view_test::findColour(onScreen(*view), QColor(0, 200, 255)).count > 0; }, 5000));
  EXPECT_TRUE(view->drawsOnThread());
}
