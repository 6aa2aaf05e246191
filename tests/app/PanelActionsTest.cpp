// The panel's settings: each field or colour well sends its action, the
// controller reads the value from the sender and hands it to the view or
// the model.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "AppTestSupport.h"
#include "TestSupport.h"

using app_test::AppWindow;
using app_test::countColour;
using app_test::kThreeRecords;
using app_test::PaintCounter;
using app_test::q;
using app_test::waitUntil;

TEST(PanelActions, RectangleFieldsStoreWhatTheyReadAndShowWhatWasStored) {
  AppWindow app;
  const struct {
    const char* typed;
    Rect stored;
    const char* shown;
  } cases[] = {
      {"{{0.1, 0.2}, {3, 4}}", {{0.1f, 0.2f}, {3.0f, 4.0f}}, "{{0.1, 0.2}, {3, 4}}"},
      {"garbage", {{0, 0}, {0, 0}}, "{{0, 0}, {0, 0}}"},
      {"1 2 3", {{1, 2}, {3, 0}}, "{{1, 2}, {3, 0}}"},
      {"x=-1; y=.5; w 1e-3 h 0.30000001", {{-1, 0.5f}, {0.001f, 0.3f}}, "{{-1, 0.5}, {1e-3, 0.3}}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    app.enter("drawingBounds", c.typed);
    EXPECT_EQ(app.view().drawingBounds(), c.stored);
    EXPECT_EQ(app.field("drawingBounds")->text(), c.shown);

    app.enter("initRegion", c.typed);
    EXPECT_EQ(app.model().initRegion(), c.stored);
    EXPECT_EQ(app.field("initRegion")->text(), c.shown);
  }
}

TEST(PanelActions, NumberFieldsStoreTheirReadingAndAreLeftAsTyped) {
  AppWindow app;
  DynamicNetworkOpenGLView& view = app.view();
  DynamicNetwork& model = app.model();
  const float infinity = std::numeric_limits<float>::infinity();
  const struct {
    const char* field;
    const char* typed;
    float value;  // the float settings
    std::function<float()> stored;
  } floats[] = {
      // 0.1 lies between two floats; the nearer one is stored, not the one
      // below that a truncation would give.
      {"animationRate", "0.1", 0.1f, [&] { return view.animationRate(); }},
      {"springConstant", " 2.5 and more", 2.5f, [&] { return model.springConstant(); }},
      {"repelForce", "-1e-6", -1e-6f, [&] { return model.repelForce(); }},
      {"springConstant", "stiff", 0.0f, [&] { return model.springConstant(); }},
      {"animationRate", "1e300", infinity, [&] { return view.animationRate(); }},
      {"repelForce", "0.333333333333", 0.333333333333f, [&] { return model.repelForce(); }},
  };
  for (const auto& c : floats) {
    SCOPED_TRACE(std::string(c.field) + " <- " + c.typed);
    app.enter(c.field, c.typed);
    EXPECT_EQ(c.stored(), c.value);
    EXPECT_EQ(app.field(c.field)->text(), c.typed);
  }

  const struct {
    const char* field;
    const char* typed;
    int32_t value;
    std::function<int32_t()> stored;
  } ints[] = {
      {"pointSize", "12.7", 12, [&] { return view.pointSize(); }},
      {"modelFrameSkip", "-3", -3, [&] { return view.modelFrameSkip(); }},
      {"repelFrameSkip", "99999999999", INT32_MAX, [&] { return model.repelFrameSkip(); }},
      {"pointSize", "big", 0, [&] { return view.pointSize(); }},
      {"repelFrameSkip", "  7 steps", 7, [&] { return model.repelFrameSkip(); }},
  };
  for (const auto& c : ints) {
    SCOPED_TRACE(std::string(c.field) + " <- " + c.typed);
    app.enter(c.field, c.typed);
    EXPECT_EQ(c.stored(), c.value);
    EXPECT_EQ(app.field(c.field)->text(), c.typed);
  }
}

TEST(PanelActions, LeavingAFieldWithTabSendsItsAction) {
  AppWindow app;
  app.typeAndTab(app.field("springConstant"), "3.5");
  EXPECT_EQ(app.model().springConstant(), 3.5f);
  app.typeAndTab(app.field("drawingBounds"), "0 0 1 1");
  EXPECT_EQ(app.view().drawingBounds(), (Rect{{0, 0}, {1, 1}}));
  EXPECT_EQ(app.field("drawingBounds")->text(), "{{0, 0}, {1, 1}}");
}

TEST(PanelActions, ActionsReadTheirSenderNotTheFieldOfTheSameName) {
  AppWindow app;
  DynamicNetworkController& controller = app.controller();
  QLineEdit other;

  other.setText("7");
  controller.setSpringConstant(&other);
  controller.setPointSize(&other);
  controller.setRepelFrameSkip(&other);
  EXPECT_EQ(app.model().springConstant(), 7.0f);
  EXPECT_EQ(app.view().pointSize(), 7);
  EXPECT_EQ(app.model().repelFrameSkip(), 7);
  // The panel's own fields are left alone.
  EXPECT_EQ(app.field("springConstant")->text(), "2");
  EXPECT_EQ(app.field("pointSize")->text(), "4");

  // A rectangle is written back into its sender.
  other.setText("1 2 3 4");
  controller.setDrawingBounds(&other);
  EXPECT_EQ(other.text(), "{{1, 2}, {3, 4}}");
  // The drawing bounds field always shows the rectangle in force.
  EXPECT_EQ(app.field("drawingBounds")->text(), "{{1, 2}, {3, 4}}");
}

TEST(PanelActions, ANewInitialRegionMovesNothingUntilResetPositionsWhichAltRPresses) {
  dynnet_test::TempDir dir;
  AppWindow app;
  app.enter("dataSet", q(dir.write("data.tsv", kThreeRecords)));
  std::vector<std::pair<float, float>> before;
  for (const Node& node : app.model().nodes()) before.emplace_back(node.x, node.y);

  app.enter("initRegion", "{{5, 5}, {1, 1}}");
  std::vector<std::pair<float, float>> after;
  for (const Node& node : app.model().nodes()) after.emplace_back(node.x, node.y);
  EXPECT_EQ(after, before);

  app.pressAlt(Qt::Key_R);
  EXPECT_TRUE(waitUntil([&] {
    for (const Node& node : app.model().nodes()) {
      if (!(node.x >= 5.0f && node.x <= 6.0f && node.y >= 5.0f && node.y <= 6.0f)) return false;
    }
    return true;
  }));
}

TEST(PanelActions, ResetPositionsWithoutADataSetStillRedraws) {
  AppWindow app;
  PaintCounter paints(&app.view());
  paints.settle();
  QTest::mouseClick(app.resetButton(), Qt::LeftButton);
  EXPECT_TRUE(waitUntil([&] { return paints.count() > 0; }));
  EXPECT_TRUE(app.model().nodes().empty());
}

// Picks `colour` in the well's dialog as a user does: press the well, set
// the colour in the dialog, press OK.
void chooseColour(ColorWell* well, QColor colour, QColor* shownAtOpening = nullptr) {
  QTest::mouseClick(well, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([well] { return well->dialog() != nullptr && well->dialog()->isVisible(); }));
  QColorDialog* dialog = well->dialog();
  EXPECT_TRUE(dialog->testOption(QColorDialog::ShowAlphaChannel));
  if (shownAtOpening != nullptr) *shownAtOpening = dialog->currentColor();
  dialog->setCurrentColor(colour);
  auto* buttons = dialog->findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
  EXPECT_TRUE(waitUntil([well] { return well->dialog() == nullptr; }));
}

TEST(PanelActions, AColourChosenInAWellIsDrawn) {
  dynnet_test::TempDir dir;
  AppWindow app;
  app.enter("dataSet", q(dir.write("data.tsv", kThreeRecords)));
  PaintCounter paints(&app.view());

  // Points: every node is now drawn green, none red (the selected node
  // would be white; there is none).
  ASSERT_GT(app_test::countColour(app.view().grabFramebuffer(), Qt::red), 0);
  paints.settle();
  chooseColour(app.well("pointColor"), Qt::green);
  EXPECT_EQ(app.view().pointColor(), QColor(Qt::green));
  EXPECT_EQ(app.well("pointColor")->color(), QColor(Qt::green));
  EXPECT_TRUE(waitUntil([&] { return paints.count() > 0; }));
  const QImage points = app.view().grabFramebuffer();
  EXPECT_GT(countColour(points, Qt::green), 0);
  EXPECT_EQ(countColour(points, Qt::red), 0);

  // Lines: the dialog opens on the line colour, its alpha of 0.2 included;
  // the edges of the first time stamp are then drawn in the colour chosen.
  QColor opening;
  paints.settle();
  chooseColour(app.well("lineColor"), QColor(255, 255, 0), &opening);
  EXPECT_NEAR(opening.alphaF(), 0.2, 0.01);
  EXPECT_EQ(app.view().lineColor(), QColor(255, 255, 0));
  EXPECT_TRUE(waitUntil([&] { return paints.count() > 0; }));
  EXPECT_GT(countColour(app.view().grabFramebuffer(), QColor(255, 255, 0)), 0);
}
