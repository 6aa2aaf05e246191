// Picking with synthetic mouse presses on the widget: the press point with y
// flipped through the drawing bounds, the buttons that pick, misses, the
// name in the label and the highlight drawn white. The pick rule itself (the
// radius, its precision, the lowest index winning) is tested without a
// display (tests/model).

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <string>

#include "ViewTestSupport.h"

using view_test::addNode;
using view_test::describePixel;
using view_test::findColour;
using view_test::PaintCounter;
using view_test::pixelIs;
using view_test::ViewWindow;

namespace {

void pressAt(DynamicNetworkOpenGLView& view, QPoint at) {
  QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, at);
}

QString labelText(const DynamicNetworkOpenGLView& view) {
  return view.selectedEmployee()->text();
}

}  // namespace

// With the default bounds and a view 500 wide and high the radius of 0.01 is
// 2.5 pixels around the node's centre. Presses are in widget coordinates,
// y downwards; the view turns them upwards.
TEST(NodePicking, PressesWithinTheRadiusSelectTheNodeAndShowItsName) {
  ViewWindow shown(500, 500);
  DynamicNetworkOpenGLView& view = shown.view();
  DynamicNetwork model;
  addNode(model, 0.5f, 0.5f);
  model.uniqueNames()[0] = "Alpha";
  view.setModel(&model);
  struct Case {
    QPoint press;
    bool hit;
  };
  const Case cases[] = {
      {{250, 250}, true},  {{252, 250}, true},  {{248, 250}, true},  {{250, 248}, true},
      {{250, 252}, true},  {{253, 250}, false}, {{247, 250}, false}, {{250, 247}, false},
      {{252, 252}, false},  // 2 and 2 pixels: a squared distance of 0.000128
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "press at " << c.press.x() << ", " << c.press.y());
    pressAt(view, c.press);
    EXPECT_EQ(view.selectedNode(), c.hit ? 0 : -1);
    EXPECT_EQ(labelText(view), c.hit ? QString("Alpha") : QString());
  }

  // Bounds of other proportions: x from 0 to 1 over 400 pixels, y from 0 to
  // 1 over 200, upwards.
  view.setDrawingBounds(Rect{{0.0f, 0.0f}, {1.0f, 1.0f}});
  view.resize(400, 200);
  model.nodes()[0] = Node(0.25f, 0.75f);
  pressAt(view, {100, 50});
  EXPECT_EQ(view.selectedNode(), 0);
  pressAt(view, {100, 150});  // the mirror image in y
  EXPECT_EQ(view.selectedNode(), -1);
}

// Only the primary button picks: a press of any other leaves the selection,
// the label and the picture as they are.
TEST(NodePicking, OnlyThePrimaryButtonPicks) {
  ViewWindow shown(500, 500);
  DynamicNetworkOpenGLView& view = shown.view();
  DynamicNetwork model;
  addNode(model, 0.5f, 0.5f);
  addNode(model, 1.0f, 1.0f);
  model.uniqueNames()[0] = "Alpha";
  view.setModel(&model);
  PaintCounter paints(&view);
  for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton, Qt::BackButton}) {
    SCOPED_TRACE(testing::Message() << "button " << button);
    paints.settle();
    QTest::mousePress(&view, button, Qt::NoModifier, {250, 250});  // over node 0
    QTest::mouseRelease(&view, button, Qt::NoModifier, {250, 250});
    EXPECT_EQ(view.selectedNode(), -1);
    EXPECT_EQ(labelText(view), QString());
    pressAt(view, {375, 125});  // node 1, then a miss with the other button
    ASSERT_EQ(view.selectedNode(), 1);
    paints.settle();
    QTest::mousePress(&view, button, Qt::NoModifier, {10, 10});
    QTest::mouseRelease(&view, button, Qt::NoModifier, {10, 10});
    EXPECT_EQ(view.selectedNode(), 1);
    EXPECT_EQ(paints.countAfterRepaintPass(), 0);
    pressAt(view, {10, 10});  // the primary button's miss clears it
    ASSERT_EQ(view.selectedNode(), -1);
  }
  pressAt(view, {250, 250});
  EXPECT_EQ(view.selectedNode(), 0);
  EXPECT_EQ(labelText(view), QString("Alpha"));
}

// A miss clears the selection and the label and still asks for a redraw; a
// press with no model is ignored altogether.
TEST(NodePicking, AMissClearsTheSelectionAndNoModelIgnoresThePress) {
  ViewWindow shown(500, 500);
  DynamicNetworkOpenGLView& view = shown.view();
  DynamicNetwork model;
  addNode(model, 0.5f, 0.5f);
  model.uniqueNames()[0] = "Alpha";
  view.setModel(&model);
  PaintCounter paints(&view);

  pressAt(view, {250, 250});
  ASSERT_EQ(view.selectedNode(), 0);
  paints.settle();
  pressAt(view, {10, 10});
  EXPECT_EQ(view.selectedNode(), -1);
  EXPECT_EQ(labelText(view), QString());
  EXPECT_TRUE(view_test::waitUntil([&] { return paints.count() >= 1; }));

  // Nothing selected, nothing shown: a miss still redraws.
  paints.settle();
  pressAt(view, {10, 10});
  EXPECT_TRUE(view_test::waitUntil([&] { return paints.count() >= 1; }));

  // With no model the press changes nothing and draws nothing.
  pressAt(view, {250, 250});
  view.setModel(nullptr);
  paints.settle();
  pressAt(view, {10, 10});
  EXPECT_EQ(view.selectedNode(), 0);
  EXPECT_EQ(labelText(view), QString("Alpha"));
  EXPECT_EQ(paints.countAfterRepaintPass(), 0);
}

TEST(NodePicking, APressBeforeAnyDataSetIsAMiss) {
  ViewWindow shown(300, 300);
  DynamicNetworkOpenGLView& view = shown.view();
  view.selectedEmployee()->setText("left over");
  DynamicNetwork model;  // set, but nothing loaded: no nodes
  view.setModel(&model);
  pressAt(view, {150, 150});
  EXPECT_EQ(view.selectedNode(), -1);
  EXPECT_EQ(labelText(view), QString());
}

// Names are the table's bytes, read as UTF-8 up to the first zero byte. A
// node without a name shows the empty text and gets an empty entry.
TEST(NodePicking, TheLabelShowsTheNameReadAsUtf8) {
  ViewWindow shown(500, 500);
  DynamicNetworkOpenGLView& view = shown.view();
  DynamicNetwork model;
  addNode(model, 0.5f, 0.5f);
  view.setModel(&model);
  struct Case {
    std::string bytes;
    QString shown;
  };
  const Case cases[] = {
      {"Bob", "Bob"},
      {"Zo\xc3\xab", QString::fromUtf8("Zo\xc3\xab")},
      {"bad \xff byte", QString("bad ") + QChar(0xFFFD) + " byte"},
      {std::string("cut\0off", 7), "cut"},
      {"<b>not markup</b>", "<b>not markup</b>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown.toStdString());
    model.uniqueNames()[0] = c.bytes;
    pressAt(view, {250, 250});
    EXPECT_EQ(labelText(view), c.shown);
  }
  EXPECT_EQ(view.selectedEmployee()->textFormat(), Qt::PlainText);

  model.uniqueNames().clear();
  view.selectedEmployee()->setText("old");
  pressAt(view, {250, 250});
  EXPECT_EQ(view.selectedNode(), 0);
  EXPECT_EQ(labelText(view), QString());
  ASSERT_EQ(model.uniqueNames().count(0), 1u);
  EXPECT_EQ(model.uniqueNames().at(0), "");
}

// The selected index is drawn white whatever the point colour; it stays
// selected while the nodes change, also when the index lies past their end.
TEST(NodePicking, TheSelectedIndexIsDrawnWhite) {
  ViewWindow shown(500, 500);
  DynamicNetworkOpenGLView& view = shown.view();
  DynamicNetwork model;
  addNode(model, 0.0f, 0.0f);
  addNode(model, 0.5f, 0.5f);
  addNode(model, 1.0f, 1.0f);
  view.setModel(&model);
  view.setPointColor(QColor(255, 255, 0));
  const QColor white(255, 255, 255), yellow(255, 255, 0);

  pressAt(view, {250, 250});
  ASSERT_EQ(view.selectedNode(), 1);
  QImage picture = view.grabFramebuffer();
  EXPECT_EQ(findColour(picture, white, 0).bounds, QRect(248, 248, 4, 4));
  EXPECT_EQ(findColour(picture, yellow, 0).count, 32);

  model.nodes().resize(1, Node(0.0f, 0.0f));  // the index is now past the end
  picture = view.grabFramebuffer();
  EXPECT_EQ(view.selectedNode(), 1);
  EXPECT_EQ(findColour(picture, white, 0).count, 0);
  EXPECT_EQ(findColour(picture, yellow, 0).count, 16);

  addNode(model, 0.0f, 1.0f);  // whichever node has the index is white
  picture = view.grabFramebuffer();
  EXPECT_EQ(findColour(picture, white, 0).bounds, QRect(123, 123, 4, 4));
  EXPECT_TRUE(pixelIs(picture, 124, 374, yellow, 0)) << describePixel(picture, 124, 374);
}
