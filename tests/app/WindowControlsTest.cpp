// The window's controls around the panel, driven as a user would: the
// timeline and its keys, the time readout, finding a node, the status line,
// loading in the background, the menus, dropping a file and exporting the
// picture.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "TestSupport.h"
#include "app/NodeFinder.h"
#include "app/Timeline.h"
#include "app/TimelineStrip.h"
#include "model/Duration.h"
#include "model/Look.h"
#include "platform/RectText.h"
#include "platform/TimeText.h"
#include "platform/qt/OneShotTimer.h"
#include "view/NameText.h"

using app_test::AppWindow;
using app_test::kThreeRecords;
using app_test::kTwoRecords;
using app_test::q;
using app_test::waitUntil;

namespace {

constexpr double k20010304_100000 = 983700000.0;  // the first time stamp of kThreeRecords (UTC)
constexpr double k20010304_113000 = 983705400.0;  // its last

// A data set big enough that reading it takes many turns of the event loop:
// `records` lines of `people` names.
std::string bigDataSet(int records, int people) {
  std::string text;
  text.reserve(static_cast<size_t>(records) * 40);
  for (int i = 0; i < records; ++i) {
    const int second = i / 4;
    char line[96];
    std::snprintf(line, sizeof line, "2005-%02d-%02d %02d:%02d:%02d\tperson%d\tperson%d\n", 1 + second / 2419200 % 12,
                  1 + second / 86400 % 28, second / 3600 % 24, second / 60 % 60, second % 60, i % people,
                  (i * 7 + 3) % people);
    text += line;
  }
  return text;
}

std::vector<std::pair<float, float>> positionsOf(DynamicNetwork& model) {
  std::vector<std::pair<float, float>> positions;
  for (const Node& node : model.nodes()) positions.emplace_back(node.x, node.y);
  return positions;
}

QString statusText(AppWindow& app) { return app.window().statusLine()->text(); }

// File ▸ Open… as a user goes through it: the file chosen, the options part
// filled in (the combo boxes by their text), Open.
struct OpenChoice {
  std::string path;
  const char* format = "found from the file";
  const char* columns = "";
  const char* unit = "found from the times";
};

void openThroughDialog(AppWindow& app, const OpenChoice& choice) {
  bool filled = false;
  std::function<void()> fill = [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      QTimer::singleShot(10, fill);
      return;
    }
    auto* format = dialog->findChild<QComboBox*>("openFormat");
    auto* unit = dialog->findChild<QComboBox*>("openTimeUnit");
    auto* columns = dialog->findChild<QLineEdit*>("openColumns");
    EXPECT_TRUE(format != nullptr && unit != nullptr && columns != nullptr);
    if (format != nullptr && unit != nullptr && columns != nullptr) {
      format->setCurrentIndex(format->findText(choice.format));
      unit->setCurrentIndex(unit->findText(choice.unit));
      columns->clear();
      QTest::keyClicks(columns, choice.columns);
    }
    dialog->selectFile(q(choice.path));
    filled = true;
    QMetaObject::invokeMethod(dialog, "accept");
  };
  QTimer::singleShot(0, fill);
  app.window().findChild<QAction*>("openAction")->trigger();
  EXPECT_TRUE(filled);
  app.waitForLoad();
}

// The process's zone for one test, and the tests' own zone again after it.
struct ProcessZone {
  explicit ProcessZone(const char* tz) { dynnet_test::setTimeZone(tz); }
  ~ProcessZone() { dynnet_test::setTimeZone("UTC0"); }
};

}  // namespace

// The activity look chosen in the panel sets the window, the pace, fading,
// the node rule and the placement from the data shown, and the panel shows
// them; a new load works them out again; classic brings the defaults back.
TEST(WindowControls, TheActivityLookFollowsTheData) {
  dynnet_test::TempDir dir;
  AppWindow app;
  app.enter("dataSet", q(dir.write("three.tsv", kThreeRecords)));  // 90 minutes
  auto* look = app.window().findChild<QComboBox*>("look");
  ASSERT_NE(look, nullptr);
  look->setCurrentIndex(look->findText("activity"));
  emit look->activated(look->currentIndex());
  EXPECT_EQ(app.model().timeWindow(), naturalDuration(5400.0 / 50.0));
  EXPECT_EQ(app.view().speed(), 5400.0 / 60.0);
  EXPECT_TRUE(app.view().fadeEdges());
  EXPECT_EQ(app.model().nodeLife(), NodeLifeRule::kSeen);
  EXPECT_EQ(app.model().placeNew(), NewNodePlacement::kNear);
  EXPECT_EQ(app.field("window")->text(), QString::fromStdString(durationText(app.model().timeWindow())));
  EXPECT_EQ(app.view().paintSettings().nodeSize, NodeSizeRule::Activity);
  EXPECT_EQ(app.view().paintSettings().nodeColor, NodeColorRule::Recency);
  EXPECT_EQ(app.view().paintSettings().labels, 10);
  EXPECT_TRUE(app.view().follow());

  app.enter("dataSet", q(dir.write("two.tsv", kTwoRecords)));  // 60 s
  EXPECT_TRUE(waitUntil([&] { return app.view().speed() == 1.0; })) << app.view().speed();
  EXPECT_EQ(app.model().timeWindow(), 60.0);

  look->setCurrentIndex(look->findText("classic"));
  emit look->activated(look->currentIndex());
  EXPECT_EQ(app.model().timeWindow(), 0.0);
  EXPECT_EQ(app.view().speed(), 0.0);
  EXPECT_FALSE(app.view().fadeEdges());
  EXPECT_EQ(app.view().lineColor(), QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.2f));
  EXPECT_EQ(app.view().paintSettings().nodeSize, NodeSizeRule::Fixed);
  EXPECT_EQ(app.view().paintSettings().labels, 0);
  EXPECT_FALSE(app.view().follow());
}

// With a window and a node rule from the panel: the readout counts the
// window's edges and the nodes shown, and Find node does not find a node
// that is not shown.
TEST(WindowControls, TheReadoutCountsTheWindowAndFindNodeSkipsHiddenNodes) {
  dynnet_test::TempDir dir;
  AppWindow app;
  app.enter("dataSet", q(dir.write("four.tsv",
                                   "2001-03-04 10:00:00\talpha\tbeta\n"
                                   "2001-03-04 10:00:00\tbeta\tgamma\n"
                                   "2001-03-04 11:30:00\talpha\tgamma\n"
                                   "2001-03-04 12:00:00\tdelta\talpha\n")));
  app.enter("window", "2h");
  auto* showNodes = app.window().findChild<QComboBox*>("showNodes");
  ASSERT_NE(showNodes, nullptr);
  showNodes->setCurrentIndex(showNodes->findText("seen"));
  emit showNodes->activated(showNodes->currentIndex());
  EXPECT_EQ(app.model().timeWindow(), 7200.0);
  EXPECT_EQ(app.model().nodeLife(), NodeLifeRule::kSeen);
  app.view().setTime(k20010304_100000 + 5400.0);  // 11:30
  EXPECT_TRUE(waitUntil([&] {
    return app.window().timeReadout()->text() == "2001-03-04 11:30:00   3 active edges   3 nodes shown";
  })) << app.window().timeReadout()->text().toStdString();

  auto* find = app.window().findChild<QLineEdit*>("findNode");
  app.enter(find, "delta");
  EXPECT_EQ(app.view().selectedNode(), -1);
  EXPECT_EQ(statusText(app), "delta is not shown at this time");
  app.enter(find, "gamma");
  EXPECT_EQ(app.view().selectedNode(), 2);

  // A window that does not read is refused with a reason, the one in
  // force kept.
  app.enter("window", "7x");
  EXPECT_EQ(app.model().timeWindow(), 7200.0);
  EXPECT_FALSE(statusText(app).isEmpty());
}

TEST(WindowControls, AClickOnTheTimelineSeeksToItsBucketAndTheReadoutShowsItsDate) {
  dynnet_test::TempDir dir;
  AppWindow app;
  EXPECT_EQ(app.window().timeReadout()->text(), "No data set");
  app.enter("dataSet", q(dir.write("three.tsv", kThreeRecords)));

  // At the first time stamp: two edges active.
  EXPECT_TRUE(waitUntil([&] { return app.window().timeReadout()->text() == "2001-03-04 10:00:00   2 active edges"; }))
      << app.window().timeReadout()->text().toStdString();

  TimelineStrip* strip = app.window().timeline();
  const TimelineBuckets& buckets = strip->buckets();
  ASSERT_GT(buckets.bucketCount(), 10);
  EXPECT_EQ(buckets.minTime(), k20010304_100000);
  EXPECT_EQ(buckets.maxTime(), k20010304_113000);
  EXPECT_EQ(buckets.count(0), 2u);
  EXPECT_EQ(buckets.count(buckets.bucketCount() - 1), 1u);

  // A click on a bucket two thirds along: a forward move, with layout steps.
  const int bucket = buckets.bucketCount() * 2 / 3;
  const double target = buckets.bucketStart(bucket);
  const auto before = positionsOf(app.model());
  QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(strip->bucketCentre(bucket), strip->height() / 2));
  EXPECT_EQ(app.model().time(), target);
  EXPECT_NE(positionsOf(app.model()), before);
  const QString date = QString::fromStdString(localDateTimeText(target));
  EXPECT_TRUE(waitUntil([&] { return app.window().timeReadout()->text() == date + "   2 active edges"; }))
      << app.window().timeReadout()->text().toStdString();
  EXPECT_EQ(buckets.bucketOf(strip->currentTime()), bucket);

  // Dragged back to the start: a backward move, which moves no node.
  const auto seeked = positionsOf(app.model());
  QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, QPoint(strip->bucketCentre(bucket), 5));
  QMouseEvent drag(QEvent::MouseMove, QPointF(0, 5), strip->mapToGlobal(QPointF(0, 5)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(strip, &drag);
  QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, QPoint(0, 5));
  EXPECT_EQ(app.model().time(), k20010304_100000);
  EXPECT_EQ(positionsOf(app.model()), seeked);
}

// The window from View > Window's presets or from a Shift+drag on the
// timeline: the model and the panel take it, the timeline shows it as a
// band ending at the current mark, and a wider strip is counted again.
TEST(WindowControls, TheTimelineShowsTheWindowAndAShiftDragOrAPresetChoosesIt) {
  dynnet_test::TempDir dir;
  AppWindow app;
  app.enter("dataSet", q(dir.write("three.tsv", kThreeRecords)));  // 10:00 to 11:30
  TimelineStrip* strip = app.window().timeline();
  const auto choose = [&](const char* action) { app.window().findChild<QAction*>(action)->trigger(); };
  const struct {
    const char* action;
    double seconds;
    const char* field;
  } presets[] = {{"window1hAction", 3600.0, "1h"},       {"window1dAction", 86400.0, "1d"},
                 {"window1wAction", 604800.0, "1w"},     {"windowAllAction", HUGE_VAL, "all"},
                 {"windowLatestAction", 0.0, "0"}};
  for (const auto& preset : presets) {
    choose(preset.action);
    EXPECT_EQ(app.model().timeWindow(), preset.seconds) << preset.action;
    EXPECT_EQ(app.field("window")->text(), preset.field) << preset.action;
    EXPECT_TRUE(waitUntil([&] { return strip->windowLength() == preset.seconds; })) << preset.action;
  }
  // The menu checks the one in force as it opens.
  auto* menu = qobject_cast<QMenu*>(app.window().findChild<QAction*>("window1hAction")->parent());
  ASSERT_NE(menu, nullptr);
  app.enter("window", "2h");
  emit menu->aboutToShow();
  EXPECT_TRUE(app.window().findChild<QAction*>("windowOtherAction")->isChecked());
  app.enter("window", "24h");
  emit menu->aboutToShow();
  EXPECT_TRUE(app.window().findChild<QAction*>("window1dAction")->isChecked());

  // No band with the latest stamp's rule; with an hour at the end, a band
  // over the last two thirds of the strip.
  choose("window1hAction");
  app.view().setTime(k20010304_113000);
  EXPECT_TRUE(waitUntil([&] { return strip->currentTime() == k20010304_113000; }));
  const QImage withBand = strip->grab().toImage();
  const QColor band(70, 63, 35);  // the band's amber over the strip's ground
  EXPECT_GT(app_test::countColour(withBand, band, 12), strip->width() / 4);
  choose("windowLatestAction");
  EXPECT_TRUE(waitUntil([&] { return strip->windowLength() == 0.0; }));
  EXPECT_EQ(app_test::countColour(strip->grab().toImage(), band, 12), 0);

  // Shift and a drag from a third to two thirds along: a window of that
  // length in whole seconds, ending at the current time.
  const int from = strip->width() / 3;
  const int to = strip->width() * 2 / 3;
  const double start = strip->timeAt(from);
  const double end = strip->timeAt(to);
  QTest::mousePress(strip, Qt::LeftButton, Qt::ShiftModifier, QPoint(from, 5));
  QMouseEvent drag(QEvent::MouseMove, QPointF(to, 5), strip->mapToGlobal(QPointF(to, 5)), Qt::NoButton,
                   Qt::LeftButton, Qt::ShiftModifier);
  QApplication::sendEvent(strip, &drag);
  QTest::mouseRelease(strip, Qt::LeftButton, Qt::ShiftModifier, QPoint(to, 5));
  EXPECT_EQ(app.model().timeWindow(), std::round(end - start));
  EXPECT_NEAR(app.model().timeWindow(), 1800.0, 5400.0 / strip->width() + 1.0);
  EXPECT_EQ(app.model().time(), end);
  EXPECT_EQ(app.field("window")->text(), QString::fromStdString(durationText(std::round(end - start))));
  // A Shift+click without a drag chooses nothing.
  const double chosen = app.model().timeWindow();
  QTest::mouseClick(strip, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 5));
  EXPECT_EQ(app.model().timeWindow(), chosen);
  EXPECT_EQ(app.model().time(), end);

  // The axis: quarter hours of the 90 minutes at this width, or coarser.
  ASSERT_FALSE(strip->ticks().empty());
  EXPECT_GE(strip->ticks().front().time, k20010304_100000);

  // A wider window: a bucket per pixel column again.
  const int before = strip->buckets().bucketCount();
  app.window().resize(app.window().width() + 200, app.window().height());
  EXPECT_TRUE(waitUntil([&] { return strip->buckets().bucketCount() == timelineBucketCount(strip->width()); }));
  EXPECT_NE(strip->buckets().bucketCount(), before);
  EXPECT_EQ(strip->buckets().count(0), 2u);
  EXPECT_EQ(strip->buckets().count(strip->buckets().bucketCount() - 1), 1u);

  // View > Look sets what the panel's Look sets, and the band follows.
  choose("lookActivityAction");
  EXPECT_EQ(app.view().look(), Look::kActivity);
  EXPECT_EQ(app.model().timeWindow(), naturalDuration(5400.0 / 50.0));
  EXPECT_TRUE(waitUntil([&] { return strip->windowLength() == app.model().timeWindow(); }));
  choose("lookClassicAction");
  EXPECT_EQ(app.view().look(), Look::kClassic);
  EXPECT_EQ(app.model().timeWindow(), 0.0);
}

TEST(WindowControls, ArrowHomeAndEndStepThroughTheTimeStampsFromTheTimelineOrTheView) {
  dynnet_test::TempDir dir;
  AppWindow app;
  app.enter("dataSet", q(dir.write("three.tsv", kThreeRecords)));
  TimelineStrip* strip = app.window().timeline();

  // In the data set field the keys are the field's own.
  app.field("dataSet")->setFocus();
  QTest::keyClick(app.field("dataSet"), Qt::Key_End);
  QTest::keyClick(app.field("dataSet"), Qt::Key_Left);
  EXPECT_EQ(app.model().time(), k20010304_100000);

  for (QWidget* widget : {static_cast<QWidget*>(strip), static_cast<QWidget*>(&app.view())}) {
    SCOPED_TRACE(widget->objectName().toStdString());
    widget->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitUntil([&] { return widget->hasFocus(); }));
    const struct {
      Qt::Key key;
      double time;
    } steps[] = {
        {Qt::Key_Right, k20010304_113000}, {Qt::Key_Right, k20010304_113000},  // nothing is later
        {Qt::Key_Left, k20010304_100000},  {Qt::Key_Left, k20010304_100000},   // nothing is earlier
        {Qt::Key_End, k20010304_113000},   {Qt::Key_Home, k20010304_100000},
    };
    for (const auto& step : steps) {
      QTest::keyClick(widget, step.key);
      EXPECT_EQ(app.model().time(), step.time) << step.key;
    }
  }
  // A click gives the strip the keyboard.
  app.field("dataSet")->setFocus();
  QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(1, 5));
  EXPECT_TRUE(waitUntil([&] { return strip->hasFocus(); }));
}

TEST(WindowControls, FindingANameSelectsItsNodeAsAClickWould) {
  dynnet_test::TempDir dir;
  AppWindow app;
  app.enter("dataSet", q(dir.write("three.tsv", kThreeRecords)));
  auto* find = app.window().findChild<QLineEdit*>("findNode");
  ASSERT_NE(find, nullptr);

  // Typed in part, in another case: the list offers the name; choosing it
  // selects the node and shows its name.
  QTest::mouseClick(find, Qt::LeftButton);
  QTest::keyClicks(find, "GAM");
  QAbstractItemView* popup = find->completer()->popup();
  ASSERT_TRUE(waitUntil([&] { return popup->isVisible(); }));
  ASSERT_EQ(popup->model()->rowCount(), 1);
  EXPECT_EQ(popup->model()->index(0, 0).data().toString(), "gamma");
  QTest::keyClick(popup, Qt::Key_Down);
  QTest::keyClick(popup, Qt::Key_Return);
  EXPECT_EQ(app.view().selectedNode(), 2);
  EXPECT_EQ(app.view().selectedEmployee()->text(), "gamma");

  // A whole name entered with Return, whatever its case.
  app.enter(find, "Beta");
  EXPECT_EQ(app.view().selectedNode(), 1);
  EXPECT_EQ(app.view().selectedEmployee()->text(), "beta");
  // A name of no node selects nothing else and says so.
  app.enter(find, "delta");
  EXPECT_EQ(app.view().selectedNode(), 1);
  EXPECT_EQ(statusText(app), "No node is named delta");
}

// Names nobody reads whole, in a data set made here: one of 50 MB, and one
// of a megabyte of control bytes. The list, the label and the status line
// show their first characters (the tooltips somewhat more), and finding or
// picking them works as for any name.
TEST(WindowControls, AHugeNameShowsCutInTheListTheLabelAndTheStatusLine) {
  dynnet_test::TempDir dir;
  const std::string huge = "Zed" + std::string(size_t{50} << 20, 'x');
  std::string controls;
  for (int i = 0; i < (1 << 20); ++i) controls += static_cast<char>(1 + i % 8);  // no white space
  const std::string text = "2001-03-04 10:00:00\t" + huge + "\tbeta\n2001-03-04 10:00:00\t" + controls +
                           "\tbeta\n2001-03-04 11:00:00\tbeta\tgamma\n";
  AppWindow app;
  app.enter("dataSet", q(dir.write("huge.tsv", text)));
  ASSERT_EQ(app.model().nodeCount(), 4);
  auto* find = app.window().findChild<QLineEdit*>("findNode");
  ASSERT_NE(find, nullptr);

  QTest::mouseClick(find, Qt::LeftButton);
  QTest::keyClicks(find, "zEDxx");
  QAbstractItemView* popup = find->completer()->popup();
  ASSERT_TRUE(waitUntil([&] { return popup->isVisible(); }));
  ASSERT_EQ(popup->model()->rowCount(), 1);
  const QModelIndex row = popup->model()->index(0, 0);
  EXPECT_EQ(row.data().toString(), q(huge.substr(0, kShownNameLength)) + QChar(0x2026));
  // The tooltip: the first kNameToolTipLength characters, in lines.
  EXPECT_EQ(row.data(Qt::ToolTipRole).toString().remove('\n'), q(huge.substr(0, kNameToolTipLength)) + QChar(0x2026));
  EXPECT_EQ(row.data(Qt::ToolTipRole).toString().count('\n'), kNameToolTipLength / kShownNameLength);
  QTest::keyClick(popup, Qt::Key_Down);
  QTest::keyClick(popup, Qt::Key_Return);
  EXPECT_EQ(app.view().selectedNode(), 0);
  EXPECT_EQ(app.view().selectedEmployee()->text(), row.data().toString());
  EXPECT_EQ(app.view().selectedEmployee()->toolTip(), row.data(Qt::ToolTipRole).toString());
  EXPECT_EQ(statusText(app), "Selected " + row.data().toString());
  EXPECT_LE(find->text().size(), kNameToolTipLength);

  // The name of control bytes (after beta), picked as a click picks it.
  app.view().selectNode(2);
  EXPECT_EQ(app.view().selectedEmployee()->text(), q(controls.substr(0, kShownNameLength)) + QChar(0x2026));
  EXPECT_EQ(app.view().selectedEmployee()->toolTip().remove('\n').size(), kNameToolTipLength + 1);
  // A short name again: no tooltip.
  app.enter(find, "Gamma");
  EXPECT_EQ(app.view().selectedNode(), 3);
  EXPECT_EQ(app.view().selectedEmployee()->text(), "gamma");
  EXPECT_EQ(app.view().selectedEmployee()->toolTip(), "");
}

// Many names are sorted for completion on a thread of their own: what is
// typed before they are in completes once they are, and a name entered
// with Return meanwhile waits for them.
TEST(WindowControls, ManyNamesCompleteOnceSortedAndAnEnteredNameWaitsForThem) {
  dynnet_test::TempDir dir;
  std::string text;
  for (int i = 0; i < 40000; i += 2) text += "2001-03-04 10:00:00\tn" + std::to_string(i) + "\tn" + std::to_string(i + 1) + "\n";
  AppWindow app;
  app.enter("dataSet", q(dir.write("many.tsv", text)));
  ASSERT_EQ(app.model().nodeCount(), 40000);
  auto* find = app.window().findChild<QLineEdit*>("findNode");
  QTest::mouseClick(find, Qt::LeftButton);
  QTest::keyClicks(find, "N3999");
  QAbstractItemView* popup = find->completer()->popup();
  ASSERT_TRUE(waitUntil([&] { return popup->isVisible(); }));
  std::vector<QString> rows;
  for (int row = 0; row < popup->model()->rowCount(); ++row) rows.push_back(popup->model()->index(row, 0).data().toString());
  EXPECT_EQ(rows, (std::vector<QString>{"n3999", "n39990", "n39991", "n39992", "n39993", "n39994", "n39995", "n39996",
                                        "n39997", "n39998", "n39999"}));

  // Names of another load, entered at once.
  std::string other;
  for (int i = 0; i < 40000; i += 2) other += "2001-03-04 10:00:00\tm" + std::to_string(i) + "\tm" + std::to_string(i + 1) + "\n";
  app.enter("dataSet", q(dir.write("other.tsv", other)));
  app.enter(find, "M12345");
  EXPECT_EQ(app.view().selectedNode(), 12345);
  EXPECT_EQ(app.view().selectedEmployee()->text(), "m12345");
}

TEST(WindowControls, NamesSortForCompletionAndAreFoundWhateverTheirCase) {
  NameListModel names;
  names.setNames({{0, "bob"}, {1, "Alice"}, {2, "alice"}, {3, "Zoë"}, {4, "carol"}, {5, ""}});
  std::vector<QString> rows;
  for (int row = 0; row < names.rowCount(); ++row) rows.push_back(names.index(row).data().toString());
  EXPECT_EQ(rows, (std::vector<QString>{"Alice", "alice", "bob", "carol", "Zoë"}));
  EXPECT_EQ(names.index(2).data(Qt::UserRole).toInt(), 0);

  const struct {
    const char* name;
    int32_t id;
  } cases[] = {{"alice", 2}, {"Alice", 1}, {"ALICE", -1}, {"BOB", 0}, {"zoË", 3}, {"", -1}, {"dave", -1}};
  for (const auto& row : cases) EXPECT_EQ(names.idOf(QString::fromUtf8(row.name)), row.id) << row.name;

  // A completer over a million names finds the few that begin alike.
  std::map<int32_t, std::string> many;
  for (int32_t id = 0; id < 1000000; ++id) {
    char name[16];
    std::snprintf(name, sizeof name, "n%d", static_cast<int>(static_cast<int64_t>(id) * 7919 % 1000003));
    many[id] = name;
  }
  names.setNames(many);
  QCompleter completer(&names);
  completer.setCaseSensitivity(Qt::CaseInsensitive);
  completer.setModelSorting(QCompleter::CaseInsensitivelySortedModel);
  completer.setCompletionPrefix("N99999");
  std::vector<QString> found;
  for (int i = 0; completer.setCurrentRow(i); ++i) found.push_back(completer.currentCompletion());
  for (const QString& name : found) EXPECT_TRUE(name.startsWith("n99999")) << name.toStdString();
  EXPECT_GE(found.size(), 5u);
  const int32_t id = names.idOf(found.front());
  ASSERT_GE(id, 0);
  EXPECT_EQ(q(many[id]), found.front());
}

TEST(WindowControls, TheStatusLineSaysWhatALoadCameToAndMarksAPathThatCannotBeRead) {
  dynnet_test::TempDir dir;
  AppWindow app;
  const std::string good = dir.write("three.tsv", std::string(kThreeRecords) + "not a record\n");
  app.enter("dataSet", q(good));
  EXPECT_TRUE(statusText(app).startsWith("Read three.tsv (native): 3 records, 3 names, 1 line not taken, in "))
      << statusText(app).toStdString();
  EXPECT_TRUE(app.window().statusLine()->toolTip().contains("line 4")) << app.window().statusLine()->toolTip().toStdString();
  EXPECT_FALSE(app.field("dataSet")->property("loadFailed").toBool());

  const std::string missing = dir.path() + "/no-such-file.tsv";
  app.enter("dataSet", q(missing));
  EXPECT_EQ(statusText(app), q("Cannot open " + missing + ": No such file or directory"));
  EXPECT_TRUE(app.field("dataSet")->property("loadFailed").toBool());
  // The model keeps its rule: the new path, no names, the old network.
  EXPECT_EQ(app.model().path(), missing);
  EXPECT_TRUE(app.model().uniqueNames().empty());
  EXPECT_EQ(app.field("nodeCount")->text(), "3");
  // And the path cannot be played.
  app.click(app.animate());
  EXPECT_EQ(app.animate()->checkState(), Qt::Unchecked);
  EXPECT_FALSE(app.view().playing());

  // A file in which nothing could be taken: why, with its first line, and
  // the field marked as for a path that cannot be read.
  // A reason too long for the line ends in an ellipsis; the tooltip has it
  // whole.
  const std::string nothing = dir.write("notes.txt", "hello world\nsecond line\n");
  app.enter("dataSet", q(nothing));
  EXPECT_TRUE(statusText(app).startsWith(q("Nothing read from " + nothing + ": no line begins with a time stamp")))
      << statusText(app).toStdString();
  EXPECT_TRUE(statusText(app).endsWith("line 1 is: \"hello world\"")) << statusText(app).toStdString();
  EXPECT_TRUE(app.window().statusLine()->toolTip().endsWith("line 1 is: \"hello world\""));
  EXPECT_TRUE(app.field("dataSet")->property("loadFailed").toBool());

  app.enter("dataSet", q(dir.write("two.csv", "time,from,to\n2001-03-04 10:00:00,a,b\n2001-03-04 10:01:00,c,d\n")));
  EXPECT_TRUE(statusText(app).startsWith("Read two.csv (CSV): 2 records, 4 names, in ")) << statusText(app).toStdString();
  EXPECT_FALSE(app.field("dataSet")->property("loadFailed").toBool());
}

TEST(WindowControls, TheStatusLineNamesTheMemberOfAnArchiveAndWhyADownloadIsRefused) {
  AppWindow app;
  const std::string downloads = DYNNET_DOWNLOADS;
  app.enter("dataSet", q(downloads + "/download.tsv.ucsocial.tar.bz2"));
  EXPECT_TRUE(statusText(app).startsWith(
      "Read download.tsv.ucsocial.tar.bz2 › ucsocial/out.ucsocial (edge list): 300 records, "))
      << statusText(app).toStdString();
  // The unit of 13-digit times, and the first class kept, said at the end.
  app.enter("dataSet", q(downloads + "/messages-ms.csv"));
  EXPECT_TRUE(statusText(app).startsWith("Read messages-ms.csv (CSV): 120 records, "));
  EXPECT_TRUE(statusText(app).endsWith(" s; times read as milliseconds")) << statusText(app).toStdString();
  app.enter("dataSet", q(downloads + "/contacts.dat"));
  EXPECT_TRUE(statusText(app).endsWith(" s; 1 node seen in two groups keeps the first")) << statusText(app).toStdString();
  const QString nodes = app.field("nodeCount")->text();
  const std::string cut = downloads + "/cut.txt.gz";
  app.enter("dataSet", q(cut));
  EXPECT_EQ(statusText(app), q("Cannot open " + cut + ": cannot expand the gzip data: truncated gzip input"));
  EXPECT_EQ(app.field("nodeCount")->text(), nodes);  // the data set shown stays
}

TEST(WindowControls, TheOpenDialogChoosesTheColumnsTheTimeUnitAndTheFormat) {
  AppWindow app;
  const std::string downloads = DYNNET_DOWNLOADS;
  const std::string headerless = downloads + "/headerless.csv";
  // A CSV without a header read by the positions chosen.
  openThroughDialog(app, {headerless, "found from the file", "3,1,2"});
  EXPECT_TRUE(statusText(app).startsWith("Read headerless.csv (CSV): 80 records, 15 names"))
      << statusText(app).toStdString();
  EXPECT_EQ(app.field("dataSet")->text(), q(headerless));
  const QString nodes = app.field("nodeCount")->text();
  // Choices that do not fit the file, or do not read: the reason, and the
  // data set shown stays.
  const std::pair<const char*, std::string> refused[] = {
      {"time,source", "Cannot open " + headerless + ": invalid columns 'time,source': "},
      {"9,1,2", "Cannot open " + headerless + ": the column at position 9 is past the last"},
  };
  for (const auto& [columns, status] : refused) {
    openThroughDialog(app, {headerless, "found from the file", columns});
    EXPECT_TRUE(statusText(app).startsWith(q(status))) << statusText(app).toStdString();
    EXPECT_EQ(app.field("nodeCount")->text(), nodes) << columns;
  }
  // The same file again with another choice is read again; the dialog
  // starts from the choices in force.
  openThroughDialog(app, {headerless, "found from the file", "3,1,2", "ms"});
  EXPECT_TRUE(statusText(app).endsWith("; times read as milliseconds")) << statusText(app).toStdString();
  // The format chosen: a contact list read as an edge list takes the time
  // for a person.
  const std::string contacts = downloads + "/contacts3.dat";
  openThroughDialog(app, {contacts});
  EXPECT_TRUE(statusText(app).startsWith("Read contacts3.dat (contact list)")) << statusText(app).toStdString();
  openThroughDialog(app, {contacts, "edge list"});
  EXPECT_TRUE(statusText(app).startsWith("Read contacts3.dat (edge list)")) << statusText(app).toStdString();
}

TEST(WindowControls, TimesFromAStartOfTheirOwnShowAsElapsedUnlessDatesAreChosen) {
  dynnet_test::TempDir dir;
  AppWindow app;
  QLabel* readout = app.window().timeReadout();
  // A contact list whose times count from 30 s: elapsed since the first event.
  app.enter("dataSet", q(dir.write("contacts.dat", "30 a b\n90 b c\n90000 c a\n")));
  EXPECT_TRUE(waitUntil([&] { return readout->text() == "day 0 00:00:00   1 active edge"; }))
      << readout->text().toStdString();
  app.window().timeline()->setFocus();
  QTest::keyClick(app.window().timeline(), Qt::Key_End);
  EXPECT_TRUE(waitUntil([&] { return readout->text() == "day 1 00:59:30   1 active edge"; }))
      << readout->text().toStdString();
  // View ▸ Show times as ▸ Dates: the same instant as a date.
  app.window().findChild<QAction*>("timesAsDatesAction")->trigger();
  EXPECT_TRUE(waitUntil([&] { return readout->text() == q(localDateTimeText(90000)) + "   1 active edge"; }))
      << readout->text().toStdString();
  // Native time stamps are dates unless elapsed time is chosen.
  app.window().findChild<QAction*>("timesAsSuggestedAction")->trigger();
  app.enter("dataSet", q(dir.write("three.tsv", kThreeRecords)));
  EXPECT_TRUE(waitUntil([&] { return readout->text() == "2001-03-04 10:00:00   2 active edges"; }))
      << readout->text().toStdString();
  app.window().findChild<QAction*>("timesAsElapsedAction")->trigger();
  EXPECT_TRUE(waitUntil([&] { return readout->text() == "day 0 00:00:00   2 active edges"; }))
      << readout->text().toStdString();
}

TEST(WindowControls, PlayFromTheCommandLineWaitsForTheLoadAndIsRefusedForAPathThatCannotBeRead) {
  dynnet_test::TempDir dir;
  {
    AppWindow app;
    app.window().openFromCommandLine(q(dir.path() + "/missing.tsv"), true);
    app.waitForLoad();
    EXPECT_EQ(app.animate()->checkState(), Qt::Unchecked);
    EXPECT_FALSE(app.view().playing());
    // Nothing is drawn over and over for it: what would draw again is a
    // tick, and none is pending or runs.
    EXPECT_TRUE(waitUntil([] { return pendingOneShotTimers() == 0; }));
    const int32_t ticks = animationTickCounter();
    app_test::PaintCounter paints(&app.view());
    paints.settle();
    EXPECT_LE(paints.countAfterRepaintPass(), 1);
    EXPECT_EQ(animationTickCounter(), ticks);
    EXPECT_EQ(pendingOneShotTimers(), 0);
  }
  {
    AppWindow app;
    app.window().openFromCommandLine(q(dir.write("three.tsv", kThreeRecords)), true);
    EXPECT_TRUE(waitUntil([&] { return app.view().playing(); }));
    EXPECT_EQ(app.animate()->checkState(), Qt::Checked);
  }
}

TEST(WindowControls, EveryLoadThatReadsItsFileClearsTheSelection) {
  dynnet_test::TempDir dir;
  AppWindow app;
  app.enter("dataSet", q(dir.write("three.tsv", kThreeRecords)));
  auto* find = app.window().findChild<QLineEdit*>("findNode");
  app.enter(find, "gamma");
  ASSERT_EQ(app.view().selectedNode(), 2);

  app.enter("dataSet", q(dir.write("two.tsv", kTwoRecords)));
  EXPECT_EQ(app.view().selectedNode(), -1);
  EXPECT_EQ(app.view().selectedEmployee()->text(), "");
  // The finder knows the new names only.
  app.enter(find, "q");
  EXPECT_EQ(app.view().selectedNode(), 1);
  app.enter(find, "gamma");
  EXPECT_EQ(app.view().selectedNode(), 1);
}

TEST(WindowControls, ALoadRunsBesideTheEventLoopAndCancelOrAnotherFileKeepsTheDataSetShown) {
  dynnet_test::TempDir dir;
  AppWindow app;
  const std::string three = dir.write("three.tsv", kThreeRecords);
  app.enter("dataSet", q(three));
  const std::string big = dir.write("big.tsv", bigDataSet(400000, 5000));

  // The event loop answers while the big file loads: a timer fires, the
  // progress bar and Cancel show, the data set shown stays.
  int firedWhileLoading = 0;
  QTimer probe;
  probe.setInterval(1);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (app.controller().loading()) ++firedWhileLoading;
  });
  probe.start();
  // Progress comes from the loading thread as the load moves on: bytes of
  // the file's size, records taken.
  std::vector<std::array<quint64, 3>> progress;
  const QMetaObject::Connection heard = QObject::connect(
      &app.controller(), &DynamicNetworkController::loadProgress,
      [&](quint64 bytesRead, quint64 bytesTotal, quint64 records) { progress.push_back({bytesRead, bytesTotal, records}); });
  app.window().enterDataSet(q(big));
  ASSERT_TRUE(app.controller().loading());
  EXPECT_EQ(app.model().path(), three);
  EXPECT_TRUE(waitUntil([&] { return app.window().cancelButton()->isVisible(); }));
  EXPECT_TRUE(app.window().loadProgress()->isVisible());
  // A field being edited when the load ends keeps what is typed in it.
  QLineEdit* spring = app.field("springConstant");
  QTest::mouseClick(spring, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return spring->hasFocus(); }));
  QTest::keyClick(spring, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(spring, "0.5");
  app.waitForLoad();
  QObject::disconnect(heard);
  EXPECT_EQ(spring->text(), "0.5");
  probe.stop();
  ASSERT_FALSE(progress.empty());
  for (size_t i = 0; i < progress.size(); ++i) {
    EXPECT_EQ(progress[i][1], static_cast<quint64>(QFileInfo(q(big)).size())) << i;
    EXPECT_LE(progress[i][0], progress[i][1]) << i;
    if (i > 0) {
      EXPECT_GE(progress[i][2], progress[i - 1][2]) << i;
    }
  }
  EXPECT_GT(firedWhileLoading, 0);
  EXPECT_EQ(app.model().path(), big);
  EXPECT_EQ(app.field("edgeCount")->text(), "400000");
  EXPECT_FALSE(app.window().cancelButton()->isVisible());

  // Cancelled with the button: nothing of the model changes, the field shows
  // the path in force again.
  app.enter("dataSet", q(three));
  const auto shown = positionsOf(app.model());
  app.window().enterDataSet(q(big + "/../big.tsv"));
  ASSERT_TRUE(app.controller().loading());
  QTest::mouseClick(app.window().cancelButton(), Qt::LeftButton);
  EXPECT_FALSE(app.controller().loading());
  EXPECT_EQ(app.model().path(), three);
  EXPECT_EQ(positionsOf(app.model()), shown);
  EXPECT_EQ(app.field("dataSet")->text(), q(three));
  EXPECT_EQ(app.field("nodeCount")->text(), "3");
  EXPECT_TRUE(statusText(app).startsWith("Stopped reading")) << statusText(app).toStdString();
  QTest::qWait(100);
  EXPECT_EQ(app.model().path(), three);

  // Another file opened while one loads: the first is given up.
  app.window().enterDataSet(q(big + "/../big.tsv"));
  app.window().enterDataSet(q(dir.write("two.tsv", kTwoRecords)));
  app.waitForLoad();
  EXPECT_EQ(app.model().path(), dir.path() + "/two.tsv");
  EXPECT_EQ(app.field("edgeCount")->text(), "2");
}

TEST(WindowControls, MenusHoldTheCommandsWithTheirShortcuts) {
  AppWindow app;
  const struct {
    const char* name;
    QKeySequence keys;
  } actions[] = {
      {"openAction", QKeySequence("Ctrl+O")},          {"exportPictureAction", QKeySequence("Ctrl+E")},
      {"quitAction", QKeySequence("Ctrl+Q")},          {"fullScreenAction", QKeySequence("F11")},
      {"showPanelAction", QKeySequence()},             {"fitAction", QKeySequence("Ctrl+0")},
      {"zoomInAction", QKeySequence(QKeySequence::ZoomIn)}, {"zoomOutAction", QKeySequence(QKeySequence::ZoomOut)},
      {"timelineAction", QKeySequence()},              {"shortcutsAction", QKeySequence("F1")},
      {"aboutAction", QKeySequence()},
  };
  for (const auto& row : actions) {
    auto* action = app.window().findChild<QAction*>(row.name);
    ASSERT_NE(action, nullptr) << row.name;
    EXPECT_EQ(action->shortcut(), row.keys) << row.name;
  }

  // Zoom and fit go through the drawing bounds, and the field shows them.
  dynnet_test::TempDir dir;
  app.enter("dataSet", q(dir.write("three.tsv", kThreeRecords)));
  for (const char* name : {"zoomInAction", "zoomOutAction", "fitAction"}) {
    const Rect before = app.view().drawingBounds();
    app.window().findChild<QAction*>(name)->trigger();
    EXPECT_FALSE(app.view().drawingBounds() == before) << name;
    EXPECT_EQ(app.field("drawingBounds")->text(), q(stringFromRect(app.view().drawingBounds()))) << name;
  }
  // Fit: every node inside the bounds.
  const Rect fit = app.view().drawingBounds();
  for (const Node& node : app.model().nodes()) {
    EXPECT_GT(node.x, fit.origin.x);
    EXPECT_LT(node.x, fit.origin.x + fit.size.width);
    EXPECT_GT(node.y, fit.origin.y);
    EXPECT_LT(node.y, fit.origin.y + fit.size.height);
  }

  // The panel and the timeline hide and show again.
  auto* panel = app.window().findChild<QWidget*>("panel");
  for (const auto& [name, widget] : {std::pair<const char*, QWidget*>{"showPanelAction", panel},
                                     std::pair<const char*, QWidget*>{"timelineAction", app.window().timeline()}}) {
    QAction* action = app.window().findChild<QAction*>(name);
    action->trigger();
    EXPECT_FALSE(widget->isVisible()) << name;
    action->trigger();
    EXPECT_TRUE(widget->isVisible()) << name;
  }

  // Full screen: the view and the timeline alone; Esc leaves it.
  QTest::keyClick(&app.window(), Qt::Key_F11);
  EXPECT_FALSE(panel->isVisible());
  EXPECT_FALSE(app.window().menuBar()->isVisible());
  EXPECT_TRUE(app.view().isVisible());
  EXPECT_TRUE(app.window().timeline()->isVisible());
  QTest::keyClick(&app.window(), Qt::Key_Escape);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_TRUE(app.window().menuBar()->isVisible());
  EXPECT_FALSE(app.window().findChild<QAction*>("fullScreenAction")->isChecked());
}

TEST(WindowControls, ADroppedFileOpensThroughTheDataSetField) {
  dynnet_test::TempDir dir;
  AppWindow app;
  const std::string path = dir.write("three.tsv", kThreeRecords);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(q(path))});
  const QPoint at = app.view().mapTo(&app.window(), app.view().rect().center());
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&app.window(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&app.window(), &drop);
  app.waitForLoad();
  EXPECT_EQ(app.field("dataSet")->text(), q(path));
  EXPECT_EQ(app.model().path(), path);
  EXPECT_EQ(app.field("nodeCount")->text(), "3");
}

TEST(WindowControls, ExportPictureWritesTheViewAtItsPixelSize) {
  dynnet_test::TempDir dir;
  AppWindow app;
  app.enter("dataSet", q(dir.write("three.tsv", kThreeRecords)));
  const QString file = q(dir.path() + "/picture.png");
  ASSERT_TRUE(app.window().savePicture(file));
  const QImage picture(file);
  ASSERT_FALSE(picture.isNull());
  const qreal scale = app.view().devicePixelRatioF();
  EXPECT_EQ(picture.size(), QSize(qRound(app.view().width() * scale), qRound(app.view().height() * scale)));
  // The three red nodes are in it.
  EXPECT_GT(app_test::countColour(picture, Qt::red, 40), 0);
  EXPECT_FALSE(app.window().savePicture(q(dir.path() + "/no-such-folder/picture.png")));
  EXPECT_TRUE(statusText(app).startsWith("Cannot save the picture")) << statusText(app).toStdString();
}

// --utc, as the program hands it to the window, under a process zone nine
// hours east: native stamps are read in UTC and the readout shows UTC too
// (a plain number of seconds has no zone to read it in; 86400 is the start
// of 2 January 1970 in UTC).
TEST(WindowControls, WithUtcChosenTheReadoutShowsUtcWhateverTheProcessZone) {
  const ProcessZone zone("JST-9");
  dynnet_test::TempDir dir;
  AppWindow app;
  ASSERT_TRUE(app.window().chooseTimeZone("UTC", false));
  // Seconds from a start of their own show as time elapsed unless dates are
  // asked for.
  app.window().findChild<QAction*>("timesAsDatesAction")->trigger();
  const struct {
    const char* file;
    const char* text;
    const char* readout;
  } cases[] = {
      {"seconds.txt", "a b 86400\nc d 86460\n", "1970-01-02 00:00:00   1 active edge"},
      {"three.tsv", kThreeRecords, "2001-03-04 10:00:00   2 active edges"},
  };
  for (const auto& c : cases) {
    app.enter("dataSet", q(dir.write(c.file, c.text)));
    EXPECT_TRUE(waitUntil([&] { return app.window().timeReadout()->text() == c.readout; }))
        << c.file << ": " << app.window().timeReadout()->text().toStdString();
  }
  EXPECT_EQ(app.model().minTime(), k20010304_100000);
  EXPECT_TRUE(app.window().findChild<QAction*>("utcZoneAction")->isChecked());
}

// File > Time zone: each choice reads the data set in force again, in that
// zone, and the readout shows the file's own text in every one; an unknown
// name is refused and reads nothing.
TEST(WindowControls, TheTimeZoneMenuReadsTheDataSetAgainInTheChosenZone) {
  const ProcessZone zone("JST-9");
  dynnet_test::TempDir dir;
  AppWindow app;
  const std::string csv = dir.write("one.csv", "time,from,to\n2001-03-04 10:00:00,a,b\n");
  app.enter("dataSet", q(csv));
  EXPECT_EQ(app.model().minTime(), k20010304_100000 - 9 * 3600);
  ASSERT_TRUE(app.window().findChild<QAction*>("localZoneAction")->isChecked());

  const auto choose = [&](const char* action, const char* typed) {
    app.window().findChild<QAction*>(action)->trigger();
    if (typed != nullptr) {
      auto* dialog = app.window().findChild<QInputDialog*>("timeZoneDialog");
      ASSERT_NE(dialog, nullptr);
      dialog->setTextValue(QString::fromLatin1(typed));
      QMetaObject::invokeMethod(dialog, "accept");
    }
    app.waitForLoad();
  };
  const auto readoutShowsTheFile = [&] {
    return waitUntil([&] { return app.window().timeReadout()->text().startsWith("2001-03-04 10:00:00"); });
  };

  choose("utcZoneAction", nullptr);
  EXPECT_EQ(app.model().minTime(), k20010304_100000);
  EXPECT_TRUE(readoutShowsTheFile()) << app.window().timeReadout()->text().toStdString();
  EXPECT_TRUE(statusText(app).startsWith("Read one.csv (CSV): 1 record, 2 names, in ")) << statusText(app).toStdString();

  choose("otherZoneAction", "Nowhere/Atlantis");
  EXPECT_EQ(statusText(app), "Unknown time zone Nowhere/Atlantis: the zone stays UTC");
  EXPECT_EQ(app.model().minTime(), k20010304_100000);
  EXPECT_TRUE(app.window().findChild<QAction*>("utcZoneAction")->isChecked());
  // A TZ text with daylight saving time only TZ itself can give.
  choose("otherZoneAction", "CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_TRUE(statusText(app).startsWith("The TZ text 'CET-1CEST,M3.5.0,M10.5.0/3' has daylight saving time"))
      << statusText(app).toStdString();
  EXPECT_TRUE(statusText(app).endsWith(": the zone stays UTC")) << statusText(app).toStdString();
  EXPECT_TRUE(app.window().findChild<QAction*>("utcZoneAction")->isChecked());

  choose("otherZoneAction", "EST5");
  EXPECT_EQ(app.model().minTime(), k20010304_100000 + 5 * 3600);
  EXPECT_TRUE(readoutShowsTheFile()) << app.window().timeReadout()->text().toStdString();
  QAction* other = app.window().findChild<QAction*>("otherZoneAction");
  EXPECT_TRUE(other->isChecked());
  EXPECT_TRUE(other->text().contains("EST5")) << other->text().toStdString();

  // Back to the zone the process started in, whichever that was: the data
  // set as a model of its own reads it there.
  choose("localZoneAction", nullptr);
  DynamicNetwork fresh;
  fresh.setPath(csv);
  EXPECT_EQ(app.model().minTime(), fresh.minTime());
  EXPECT_TRUE(readoutShowsTheFile()) << app.window().timeReadout()->text().toStdString();
  EXPECT_TRUE(app.window().findChild<QAction*>("localZoneAction")->isChecked());
}

// View > Show times in: UTC data watched in another zone. The dates shown
// move to that zone's clock and name it; the data's instants stay (nothing
// is read again), and the data's zone shows them as before, unnamed.
TEST(WindowControls, ShowTimesInMovesTheDatesShownAndNotTheData) {
  const ProcessZone zone("JST-9");
  dynnet_test::TempDir dir;
  AppWindow app;
  ASSERT_TRUE(app.window().chooseTimeZone("UTC", false));
  app.enter("dataSet", q(dir.write("three.tsv", kThreeRecords)));
  const auto readoutIs = [&](const char* text) {
    return waitUntil([&] { return app.window().timeReadout()->text() == text; });
  };
  ASSERT_TRUE(readoutIs("2001-03-04 10:00:00   2 active edges")) << app.window().timeReadout()->text().toStdString();

  const auto choose = [&](const char* action, const char* typed) {
    app.window().findChild<QAction*>(action)->trigger();
    if (typed != nullptr) {
      auto* dialog = app.window().findChild<QInputDialog*>("shownZoneDialog");
      ASSERT_NE(dialog, nullptr);
      dialog->setTextValue(QString::fromLatin1(typed));
      QMetaObject::invokeMethod(dialog, "accept");
    }
  };
  choose("shownOtherZoneAction", "America/Sao_Paulo");
  EXPECT_TRUE(readoutIs("2001-03-04 07:00:00 -03   2 active edges")) << app.window().timeReadout()->text().toStdString();
  EXPECT_FALSE(app.controller().loading());
  EXPECT_EQ(app.model().minTime(), k20010304_100000);
  EXPECT_EQ(app.window().shownZone(), "America/Sao_Paulo");
  EXPECT_TRUE(app.window().findChild<QAction*>("shownOtherZoneAction")->isChecked());

  choose("shownOtherZoneAction", "Nowhere/Atlantis");
  EXPECT_EQ(statusText(app), "Unknown time zone Nowhere/Atlantis: dates stay in America/Sao_Paulo");
  EXPECT_EQ(app.window().shownZone(), "America/Sao_Paulo");

  choose("shownUtcZoneAction", nullptr);
  EXPECT_TRUE(readoutIs("2001-03-04 10:00:00 UTC   2 active edges")) << app.window().timeReadout()->text().toStdString();

  // The read zone moves the instants; the dates shown stay on UTC's clock.
  ASSERT_TRUE(app.window().chooseTimeZone("Asia/Tokyo"));
  app.waitForLoad();
  EXPECT_EQ(app.model().minTime(), k20010304_100000 - 9 * 3600);
  EXPECT_TRUE(readoutIs("2001-03-04 01:00:00 UTC   2 active edges")) << app.window().timeReadout()->text().toStdString();

  choose("shownStandardZoneAction", nullptr);
  EXPECT_TRUE(readoutIs("2001-03-04 10:00:00   2 active edges")) << app.window().timeReadout()->text().toStdString();
  EXPECT_EQ(app.window().shownZone(), "");
}

// A zone chosen while the command line's data set loads: the load starts
// over in that zone, and --play still plays the data set once it is in.
TEST(WindowControls, AZoneChosenWhileTheCommandLinesDataSetLoadsReadsItAgainAndStillPlays) {
  const ProcessZone zone("JST-9");
  dynnet_test::TempDir dir;
  AppWindow app;
  app.window().openFromCommandLine(q(dir.write("big.tsv", bigDataSet(200000, 1000))), true);
  ASSERT_TRUE(app.controller().loading());
  ASSERT_TRUE(app.window().chooseTimeZone("UTC"));
  EXPECT_TRUE(app.controller().loading());
  app.waitForLoad();
  EXPECT_TRUE(waitUntil([&] { return app.view().playing(); }));
  EXPECT_EQ(app.model().minTime(), 1104537600.0);  // 2005-01-01 00:00:00 UTC, its first stamp
}

// Zones changed while a data set loads never reach the load in flight: it
// reads in the zone it started with, whatever TZ becomes meanwhile (the
// process's own doing) and whatever zone dates are shown in; a read zone
// chosen meanwhile starts it over in that zone. (Run under ThreadSanitizer
// too: the loading thread and the window share no zone state.)
TEST(WindowControls, ZonesChangedWhileADataSetLoadsNeverReachTheLoadInFlight) {
  const ProcessZone zone("JST-9");
  dynnet_test::TempDir dir;
  AppWindow app;
  constexpr double k20050101 = 1104537600.0;  // the first stamp, 2005-01-01 00:00:00, as UTC
  const std::string big = dir.write("big.tsv", bigDataSet(200000, 1000));

  app.window().enterDataSet(q(big));
  ASSERT_TRUE(app.controller().loading());
  dynnet_test::setTimeZone("America/Sao_Paulo");
  ASSERT_TRUE(app.window().chooseShownZone("UTC"));
  ASSERT_TRUE(app.window().chooseShownZone("Australia/Lord_Howe"));
  app.waitForLoad();
  EXPECT_EQ(app.model().edgeCount(), 200000);
  EXPECT_EQ(app.model().minTime(), k20050101 - 9 * 3600);
  EXPECT_EQ(app.model().maxTime(), k20050101 - 9 * 3600 + 49999);

  ASSERT_TRUE(app.window().chooseTimeZone("Europe/Berlin"));
  ASSERT_TRUE(app.controller().loading());
  dynnet_test::setTimeZone("JST-9");
  ASSERT_TRUE(app.window().chooseShownZone(""));
  ASSERT_TRUE(app.window().chooseTimeZone("America/Sao_Paulo"));  // starts over in it
  ASSERT_TRUE(app.window().chooseShownZone("UTC"));
  app.waitForLoad();
  // January is summer in Sao Paulo: two hours behind UTC.
  EXPECT_EQ(app.model().minTime(), k20050101 + 2 * 3600);
  EXPECT_EQ(app.model().maxTime(), k20050101 + 2 * 3600 + 49999);
  EXPECT_TRUE(waitUntil([&] { return app.window().timeReadout()->text().startsWith("2005-01-01 02:00:00 UTC"); }))
      << app.window().timeReadout()->text().toStdString();
}
