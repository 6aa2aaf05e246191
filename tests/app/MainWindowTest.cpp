// The window as a user meets it: what the panel shows at start-up, the
// keyboard, opening data sets by typing, and the "Animate" check box.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>

#include "AppTestSupport.h"
#include "TestSupport.h"
#include "platform/NumberText.h"
#include "platform/qt/OneShotTimer.h"

using app_test::AppWindow;
using app_test::kThreeRecords;
using app_test::kTwoRecords;
using app_test::q;
using app_test::waitUntil;

TEST(MainWindow, StartsWithEveryFieldShowingItsDefaultAndTheDataSetFieldFocused) {
  AppWindow app;
  EXPECT_EQ(app.window().windowTitle(), "dynnet");

  const struct {
    const char* field;
    const char* text;
  } expected[] = {
      {"animationRate", "3e-4"},   {"dataSet", ""},
      {"drawingBounds", "{{-0.5, -0.5}, {2, 2}}"},
      {"edgeCount", "0"},          {"initRegion", "{{0, 0}, {1, 1}}"},
      {"modelFrameSkip", "2"},     {"nodeCount", "0"},
      {"pointSize", "4"},          {"repelForce", "4e-5"},
      {"repelFrameSkip", "20"},    {"springConstant", "2"},
      {"timespan", "0"},
  };
  for (const auto& row : expected) {
    EXPECT_EQ(app.field(row.field)->text(), row.text) << row.field;
  }
  // The float fields show what reads back as the very values in force.
  EXPECT_EQ(static_cast<float>(doubleFromText("3e-4")), app.view().animationRate());
  EXPECT_EQ(static_cast<float>(doubleFromText("4e-5")), app.model().repelForce());

  EXPECT_EQ(app.well("pointColor")->color(), app.view().pointColor());
  EXPECT_EQ(app.well("pointColor")->color(), QColor(Qt::red));
  EXPECT_EQ(app.well("lineColor")->color(), app.view().lineColor());
  EXPECT_NEAR(app.well("lineColor")->color().alphaF(), 0.2, 1e-6);

  EXPECT_EQ(app.animate()->checkState(), Qt::Unchecked);
  EXPECT_FALSE(app.view().playing());
  EXPECT_EQ(app.view().model(), &app.model());

  // Typing goes straight into the data set field.
  EXPECT_EQ(QApplication::focusWidget(), app.field("dataSet"));
}

TEST(MainWindow, LabelsNameEveryPanelFieldAndTabWalksThePanelInOrder) {
  AppWindow app;
  const char* const order[] = {"dataSet",        "animationEnabled", "animationRate",
                               "modelFrameSkip", "speed",            "window",
                               "repelForce",     "repelFrameSkip",   "springConstant",
                               "initRegion",     "resetPositions",   "nodeRepulsion",
                               "repulsionTheta", "centerPull",       "placeNew",
                               "drawingBounds",  "pointSize",        "pointColor",
                               "lineColor",      "fade",             "look",
                               "showNodes",      "nodeSize",         "maxPointSize",
                               "nodeColor",      "labels",           "title",
                               "follow",         "findNode",         "dataSet"};
  ASSERT_EQ(QApplication::focusWidget(), app.field("dataSet"));
  for (size_t i = 1; i < std::size(order); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] {
      return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == order[i];
    })) << "after " << order[i - 1] << " came "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "nothing");
  }

  // Alt+D, the data set label's mnemonic, goes back to the data set field.
  app.field("pointSize")->setFocus();
  app.pressAlt(Qt::Key_D);
  EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == app.field("dataSet"); }));

  // Every field and colour well has a label that names it.
  int labelled = 0;
  for (QLabel* label : app.window().findChildren<QLabel*>()) {
    if (label->buddy() != nullptr && !label->text().isEmpty()) ++labelled;
  }
  // A check box, "Fade lines", carries its own; so does "Follow the nodes".
  EXPECT_EQ(labelled, 27);
}

TEST(MainWindow, TypingAPathAndReturnOpensItAndRefreshesTheCounts) {
  dynnet_test::TempDir dir;
  const std::string path = dir.write("three.tsv", kThreeRecords);
  AppWindow app;

  // At start-up the data set field has the focus: type and press Return.
  QTest::keyClicks(QApplication::focusWidget(), q(path));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  app.waitForLoad();

  EXPECT_EQ(app.model().path(), path);
  EXPECT_EQ(app.field("dataSet")->text(), q(path));
  EXPECT_EQ(app.field("nodeCount")->text(), "3");
  EXPECT_EQ(app.field("edgeCount")->text(), "3");
  EXPECT_EQ(app.field("timespan")->text(), "5400");
  // The busy cursor of the load is gone again.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  // Another file replaces it.
  const std::string other = dir.write("two.tsv", kTwoRecords);
  app.enter("dataSet", q(other));
  EXPECT_EQ(app.field("nodeCount")->text(), "4");
  EXPECT_EQ(app.field("edgeCount")->text(), "2");
  EXPECT_EQ(app.field("timespan")->text(), "60");
}

TEST(MainWindow, EnteringThePathInForceAgainReadsNothing) {
  dynnet_test::TempDir dir;
  const std::string path = dir.write("data.tsv", kThreeRecords);
  AppWindow app;
  app.enter("dataSet", q(path));
  ASSERT_EQ(app.field("edgeCount")->text(), "3");

  // The file changes on disk; Return on the same text does not read it.
  dir.write("data.tsv", kTwoRecords);
  app.enter("dataSet", q(path));
  EXPECT_EQ(app.field("edgeCount")->text(), "3");
  EXPECT_EQ(app.field("nodeCount")->text(), "3");

  // The same file under another spelling is read.
  app.enter("dataSet", q(dir.path() + "/./data.tsv"));
  EXPECT_EQ(app.field("edgeCount")->text(), "2");
  EXPECT_EQ(app.field("nodeCount")->text(), "4");
}

TEST(MainWindow, AMissingFileBecomesThePathButKeepsTheCounts) {
  dynnet_test::TempDir dir;
  const std::string path = dir.write("data.tsv", kThreeRecords);
  const std::string missing = dir.path() + "/no-such-file.tsv";
  AppWindow app;
  app.enter("dataSet", q(path));

  app.enter("dataSet", q(missing));
  EXPECT_EQ(app.model().path(), missing);
  EXPECT_EQ(app.field("dataSet")->text(), q(missing));
  EXPECT_EQ(app.field("nodeCount")->text(), "3");
  EXPECT_EQ(app.field("edgeCount")->text(), "3");
  EXPECT_EQ(app.field("timespan")->text(), "5400");
}

TEST(MainWindow, AnimateTurnsItselfOffWithoutADataSet) {
  AppWindow app;
  QCheckBox* animate = app.animate();

  // What the box looks like off, with the focus (the click gives it the
  // focus) and the pointer away from it.
  animate->setFocus();
  QTest::mouseMove(&app.window(), QPoint(2, 2));
  ASSERT_TRUE(waitUntil([&] { return animate->hasFocus() && !animate->underMouse(); }));
  const QImage off = animate->grab().toImage();

  // Before any data set: by mouse and by Alt+A.
  app.click(animate);
  EXPECT_EQ(animate->checkState(), Qt::Unchecked);
  EXPECT_FALSE(animate->isChecked());
  EXPECT_FALSE(app.view().playing());
  QSignalSpy clicks(animate, &QAbstractButton::clicked);
  app.pressAlt(Qt::Key_A);
  EXPECT_TRUE(waitUntil([&] { return clicks.count() > 0; }));  // after a short animation
  EXPECT_EQ(animate->checkState(), Qt::Unchecked);
  EXPECT_FALSE(app.view().playing());

  // The user sees it off, not left ticked by the click in progress.
  QTest::mouseMove(&app.window(), QPoint(2, 2));
  EXPECT_TRUE(waitUntil([&] { return animate->grab().toImage() == off; }, 5000));

  // After the empty text was entered as the path: refused alike.
  app.enter("dataSet", "");
  ASSERT_EQ(app.model().path(), std::string());
  app.click(animate);
  EXPECT_EQ(animate->checkState(), Qt::Unchecked);
  EXPECT_FALSE(app.view().playing());
}

TEST(MainWindow, AltAPlaysAndStopsAndTheMixedStateStops) {
  dynnet_test::TempDir dir;
  AppWindow app;
  app.enter("dataSet", q(dir.write("data.tsv", kTwoRecords)));
  const double start = app.model().time();

  app.pressAlt(Qt::Key_A);
  ASSERT_TRUE(waitUntil([&] { return app.animate()->checkState() == Qt::Checked; }));
  EXPECT_TRUE(app.view().playing());
  EXPECT_TRUE(waitUntil([&] { return app.model().time() != start; }));

  app.pressAlt(Qt::Key_A);
  ASSERT_TRUE(waitUntil([&] { return app.animate()->checkState() == Qt::Unchecked; }));
  EXPECT_FALSE(app.view().playing());

  app.click(app.animate());
  ASSERT_TRUE(app.view().playing());
  app.animate()->setCheckState(Qt::PartiallyChecked);
  EXPECT_FALSE(app.view().playing());
  EXPECT_EQ(app.animate()->checkState(), Qt::PartiallyChecked);
  // The clock has stopped: once the pending tick has ended its chain, the
  // time stays.
  ASSERT_TRUE(waitUntil([] { return pendingOneShotTimers() == 0; }));
  const double stopped = app.model().time();
  EXPECT_TRUE(dynnet_test::waitForRepaintPass(&app.view()));
  EXPECT_EQ(app.model().time(), stopped);
  EXPECT_EQ(pendingOneShotTimers(), 0);
}

TEST(MainWindow, AnotherDataSetOpenedWhilePlayingPlaysOn) {
  dynnet_test::TempDir dir;
  AppWindow app;
  app.enter("dataSet", q(dir.write("three.tsv", kThreeRecords)));
  app.click(app.animate());
  ASSERT_TRUE(app.view().playing());

  app.enter("dataSet", q(dir.write("two.tsv", kTwoRecords)));
  EXPECT_EQ(app.field("nodeCount")->text(), "4");
  EXPECT_TRUE(app.view().playing());
  EXPECT_EQ(app.animate()->checkState(), Qt::Checked);
  // The clock goes on in the new data's time range.
  const double loaded = app.model().time();
  ASSERT_TRUE(waitUntil([&] { return app.model().time() != loaded; }));
  EXPECT_GE(app.model().time(), app.model().minTime());
  EXPECT_LE(app.model().time(), app.model().maxTime());
}

TEST(MainWindow, TheCommandLineEntersTheDataSetAndSwitchesAnimateOn) {
  dynnet_test::TempDir dir;
  const std::string path = dir.write("data.tsv", kThreeRecords);
  AppWindow app;
  app.window().enterDataSet(q(path));
  app.waitForLoad();
  EXPECT_EQ(app.field("dataSet")->text(), q(path));
  EXPECT_EQ(app.field("nodeCount")->text(), "3");
  app.window().switchAnimationOn();
  EXPECT_EQ(app.animate()->checkState(), Qt::Checked);
  EXPECT_TRUE(app.view().playing());

  // Without a data set, --play is refused as a click would be.
  AppWindow fresh;
  fresh.window().switchAnimationOn();
  EXPECT_EQ(fresh.animate()->checkState(), Qt::Unchecked);
  EXPECT_FALSE(fresh.view().playing());
}
