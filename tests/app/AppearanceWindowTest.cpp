// The camera that follows and the picture's labels, title and legend, in
// the real window driven as a user would: the F key, View > Follow, the
// panel's check box, a zoom that turns following off, and the exported
// picture with its labels and clock text.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QWheelEvent>

#include <cmath>
#include <string>

#include "AppTestSupport.h"
#include "TestSupport.h"
#include "view/ViewBounds.h"

using app_test::AppWindow;
using app_test::kThreeRecords;
using app_test::q;
using app_test::waitUntil;

namespace {

QAction* followAction(AppWindow& app) { return app.window().findChild<QAction*>("followAction"); }
QCheckBox* followBox(AppWindow& app) { return app.window().findChild<QCheckBox*>("follow"); }

// Whether the bounds are the shown nodes' box at the view's proportions.
bool boundsFitTheNodes(AppWindow& app) {
  DynamicNetworkOpenGLView& view = app.view();
  const Size size{static_cast<float>(view.width()), static_cast<float>(view.height())};
  const auto fit = boundsFittingNodes(app.model().nodes(), size, view.drawingBounds());
  return fit && boundsSettled(view.drawingBounds(), *fit, size);
}

void wheel(QWidget* widget, int notches) {
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
}

}  // namespace

TEST(FollowInTheWindow, FOrViewFollowGlidesToTheNodesAndAZoomTurnsItOff) {
  dynnet_test::TempDir dir;
  AppWindow app;
  app.enter("dataSet", q(dir.write("three.tsv", kThreeRecords)));
  DynamicNetworkOpenGLView& view = app.view();
  ASSERT_NE(followAction(app), nullptr);
  ASSERT_NE(followBox(app), nullptr);
  EXPECT_FALSE(view.follow());
  EXPECT_FALSE(boundsFitTheNodes(app));  // the default bounds, 2 by 2

  // F in the view: the action and the panel's box follow, and the bounds
  // glide to the nodes' box, drawn at the view's proportions (circles stay
  // circles), with no tick of the clock.
  view.setFocus(Qt::OtherFocusReason);
  QTest::keyClick(&view, Qt::Key_F);
  EXPECT_TRUE(view.follow());
  EXPECT_TRUE(followAction(app)->isChecked());
  EXPECT_TRUE(followBox(app)->isChecked());
  ASSERT_TRUE(waitUntil([&] { return boundsFitTheNodes(app); }));
  const Rect bounds = view.drawingBounds();
  EXPECT_NEAR(bounds.size.width / bounds.size.height,
              static_cast<float>(view.width()) / static_cast<float>(view.height()), 1e-3);

  // A zoom by the user turns following off, and the bounds stay as zoomed.
  wheel(&view, 1);
  EXPECT_FALSE(view.follow());
  EXPECT_FALSE(followAction(app)->isChecked());
  EXPECT_FALSE(followBox(app)->isChecked());
  const Rect zoomed = view.drawingBounds();
  QTest::qWait(200);
  EXPECT_EQ(view.drawingBounds().size.width, zoomed.size.width);

  // View > Follow turns it on again; F once more off.
  followAction(app)->trigger();
  EXPECT_TRUE(view.follow());
  ASSERT_TRUE(waitUntil([&] { return boundsFitTheNodes(app); }));
  QTest::keyClick(&view, Qt::Key_F);
  EXPECT_FALSE(view.follow());
  EXPECT_FALSE(followAction(app)->isChecked());
  // The panel's box turns it on as well.
  app.click(followBox(app));
  EXPECT_TRUE(view.follow());
  EXPECT_TRUE(followAction(app)->isChecked());
}

TEST(LooksInTheWindow, TheExportedPictureKeepsTheLabelsTheTitleAndTheClockText) {
  dynnet_test::TempDir dir;
  AppWindow app;
  app.enter("dataSet", q(dir.write("three.tsv", kThreeRecords)));
  DynamicNetworkOpenGLView& view = app.view();
  view.fitToNodes();
  const QString plainFile = q(dir.path() + "/plain.png");
  ASSERT_TRUE(app.window().savePicture(plainFile));
  view.setPaintSetting(&NetworkPaintSettings::labels, 3);
  view.setPaintSetting(&NetworkPaintSettings::title, std::string("Three records"));
  const QString file = q(dir.path() + "/looks.png");
  ASSERT_TRUE(app.window().savePicture(file));
  const QImage plain(plainFile), picture(file);
  ASSERT_FALSE(picture.isNull());
  // White text: the title at the top left and the labels beside alpha and
  // beta (active at the first stamp); none in the plain picture.
  const QImage top = picture.copy(0, 0, picture.width() / 2, picture.height() / 10);
  EXPECT_GT(app_test::countColour(top, Qt::white, 30), 20);
  EXPECT_GT(app_test::countColour(picture, Qt::white, 30), app_test::countColour(plain, Qt::white, 30) + 40);
  // The clock text at the bottom left, in both.
  for (const QImage* image : {&plain, &picture}) {
    const QImage corner = image->copy(0, image->height() * 9 / 10, image->width() / 2, image->height() / 10);
    EXPECT_GT(app_test::countColour(corner, QColor(235, 235, 235), 20), 20);
  }
}
