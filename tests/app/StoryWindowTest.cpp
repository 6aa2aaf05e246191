// The window's node table, graph export and a node's story, driven as a
// user drives them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "AppTestSupport.h"
#include "TestSupport.h"
#include "app/NodeDetails.h"
#include "app/RecordJob.h"
#include "model/NodeTable.h"
#include "view/Appearance.h"
#include "view/NetworkPainter.h"

using app_test::AppWindow;
using app_test::kThreeRecords;
using app_test::kTwoRecords;
using app_test::q;
using app_test::waitUntil;

TEST(StoryWindow, ANodeTableGivesGroupsAfterEveryLoadUntilAnotherIsOpened) {
  dynnet_test::TempDir dir;
  const std::string three = dir.write("three.tsv", kThreeRecords);
  const std::string table = dir.write("people.csv", "name,group,label\nalpha,ops,Al\nbeta,dev,\nzed,dev,\n");
  const std::string binary = dir.write("blob.csv", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  AppWindow app;
  app.enter("dataSet", q(three));

  ASSERT_TRUE(app.window().openNodeTable(q(table)));
  EXPECT_EQ(app.model().nodeTable().groupNameOf(0), "ops");
  EXPECT_EQ(app.model().nodeTable().labelOf(0), "Al");
  EXPECT_EQ(app.model().nodeTable().groupNameOf(2), "");
  const QString said = app.window().statusLine()->text();
  EXPECT_TRUE(said.contains("2 of 3 nodes have a row, 2 groups; 1 name not in the data set")) << said.toStdString();

  // A binary file is refused with its reason; the table in force stays.
  EXPECT_FALSE(app.window().openNodeTable(q(binary)));
  EXPECT_TRUE(app.window().statusLine()->text().contains("binary")) << app.window().statusLine()->text().toStdString();
  EXPECT_EQ(app.model().nodeTable().groupNameOf(0), "ops");

  // The table is matched anew to the names of the next load.
  const std::string swapped = dir.write("swapped.tsv", "2001-01-01 00:00:00\tbeta\talpha\n");
  app.enter("dataSet", q(swapped));
  EXPECT_EQ(app.model().nodeTable().groupNameOf(0), "dev");
  EXPECT_EQ(app.model().nodeTable().groupNameOf(1), "ops");
}

TEST(StoryWindow, ExportGraphWritesTheGraphShownAndRefusesAnUnknownExtension) {
  dynnet_test::TempDir dir;
  const std::string three = dir.write("three.tsv", kThreeRecords);
  AppWindow app;
  app.enter("dataSet", q(three));

  const QString out = q(dir.path() + "/shown.graphml");
  ASSERT_TRUE(app.window().exportGraph(out));
  QFile file(out);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  // Three nodes; the first time stamp's two edges.
  EXPECT_EQ(text.count("<node "), 3);
  EXPECT_EQ(text.count("<edge "), 2);
  EXPECT_TRUE(app.window().statusLine()->text().contains("3 nodes, 2 edges")) << app.window().statusLine()->text().toStdString();

  // Coloured by group, the export gives the colours drawn: the group's
  // first palette colour for alpha, grey for the nodes without one.
  const std::string table = dir.write("groups.csv", "name,group\nalpha,ops\n");
  ASSERT_TRUE(app.window().openNodeTable(q(table)));
  app.view().setPaintSetting(&NetworkPaintSettings::nodeColor, NodeColorRule::Group);
  const QString coloured = q(dir.path() + "/coloured.graphml");
  ASSERT_TRUE(app.window().exportGraph(coloured));
  QFile colouredFile(coloured);
  ASSERT_TRUE(colouredFile.open(QIODevice::ReadOnly));
  const QByteArray colours = colouredFile.readAll();
  const Rgba first = groupColor(0), none = groupColor(-1);
  const auto hex = [](const Rgba& c) {
    return QStringLiteral("#%1%2%3")
        .arg(qRound(c.red * 255.0f), 2, 16, QLatin1Char('0'))
        .arg(qRound(c.green * 255.0f), 2, 16, QLatin1Char('0'))
        .arg(qRound(c.blue * 255.0f), 2, 16, QLatin1Char('0'))
        .toUtf8();
  };
  EXPECT_EQ(colours.count(hex(first)), 1) << colours.toStdString();
  EXPECT_EQ(colours.count(hex(none)), 2);

  EXPECT_FALSE(app.window().exportGraph(q(dir.path() + "/shown.txt")));
  EXPECT_FALSE(QFile::exists(q(dir.path() + "/shown.txt")));
}

TEST(StoryWindow, AClickedNodeIsCentredItsEdgesBrightItsPartnersRingedAndItsDetailsShown) {
  dynnet_test::TempDir dir;
  // beta talks to alpha and gamma at the first stamp; alpha twice in all.
  const std::string data = dir.write("story.tsv",
                                     "2001-03-04 10:00:00\tbeta\talpha\n"
                                     "2001-03-04 10:00:00\tbeta\tgamma\n"
                                     "2001-03-04 11:00:00\talpha\tbeta\n"
                                     "2001-03-04 12:00:00\tdelta\tgamma\n");
  AppWindow app;
  app.enter("dataSet", q(data));
  app.view().setLineColor(QColor(40, 40, 40));
  // Nothing selected: no details, and the picture has none of the story's colour.
  EXPECT_FALSE(app.window().nodeDetails()->isVisible());
  const QColor storyColour = QColor::fromRgbF(1.0f, 0.85f, 0.35f);
  EXPECT_EQ(app_test::countColour(app.view().grabFramebuffer(), storyColour, 12), 0);

  // Click beta (id 0) where it is drawn.
  DynamicNetwork& model = app.model();
  const Rect bounds = app.view().drawingBounds();
  const Node& beta = model.nodes()[0];
  const QPoint at(static_cast<int>((beta.x - bounds.origin.x) / bounds.size.width * app.view().width()),
                  static_cast<int>((1.0f - (beta.y - bounds.origin.y) / bounds.size.height) * app.view().height()));
  QTest::mouseClick(&app.view(), Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_EQ(app.view().selectedNode(), 0);
  ASSERT_TRUE(waitUntil([&] { return app.window().nodeDetails()->isVisible(); }));
  const QString details = app.window().nodeDetails()->text();
  for (const char* line : {"beta", "Group: none", "Active edges now: 2", "Edges in all: 3",
                           "First seen: 2001-03-04 10:00:00", "Last seen: 2001-03-04 11:00:00",
                           "alpha (2)", "gamma (1)"}) {
    EXPECT_TRUE(details.contains(line)) << line << " in " << details.toStdString();
  }
  EXPECT_FALSE(details.contains("delta"));
  // Centred on it, the bounds' size kept.
  const Rect centred = app.view().drawingBounds();
  EXPECT_NEAR(centred.origin.x + centred.size.width / 2.0f, beta.x, 1e-5f);
  EXPECT_NEAR(centred.origin.y + centred.size.height / 2.0f, beta.y, 1e-5f);
  EXPECT_EQ(centred.size.width, bounds.size.width);
  // Its two edges bright, its partners ringed.
  EXPECT_GT(app_test::countColour(app.view().grabFramebuffer(), storyColour, 12), 20);

  // Playing on to the next stamp: the active edges now follow.
  app.window().seekNextTimeStamp();
  ASSERT_TRUE(waitUntil([&] {
    return app.window().nodeDetails()->text().contains("Active edges now: 1");
  })) << app.window().nodeDetails()->text().toStdString();

  // Find node selects and centres as well; a miss hides the details.
  app.view().selectNode(3);
  EXPECT_TRUE(app.window().nodeDetails()->text().contains("delta"));
  app.view().clearSelection();
  EXPECT_FALSE(app.window().nodeDetails()->isVisible());
}

TEST(StoryWindow, RecordRecordsWithTheWindowsSettingsAndCancelLeavesNothing) {
  dynnet_test::TempDir dir;
  const std::string three = dir.write("three.tsv", kThreeRecords);
  AppWindow app;
  app.enter("dataSet", q(three));
  app.enter("pointSize", QStringLiteral("9"));
  app.view().setPointColor(QColor(0, 255, 0));
  // Seeded, so that the child's three points never overlap or fall off the
  // frame (its layout starts afresh).
  app.window().setPlacementSeed(7);
  RecordJob& job = *app.window().recordJob();
  job.setProgram(QStringLiteral(DYNNET_PROGRAM));

  const QString frames = q(dir.path() + "/frames");
  ASSERT_TRUE(app.window().recordInBackground(frames, 3, QStringLiteral("160x120")));
  EXPECT_TRUE(job.cancelButton()->isVisible());
  ASSERT_TRUE(waitUntil([&] { return !job.running(); }, 120000));
  EXPECT_EQ(app.window().statusLine()->text(), "Recorded " + frames);
  const QImage first(frames + "/frame-000001.png");
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first.size(), QSize(160, 120));
  // The window's green 9-pixel points.
  EXPECT_GT(app_test::countColour(first, QColor(0, 255, 0)), 3 * 60);
  EXPECT_FALSE(job.cancelButton()->isVisible());

  // A long one, cancelled once it has begun: nothing under its name.
  const QString movie = q(dir.path() + "/long");
  ASSERT_TRUE(app.window().recordInBackground(movie, 100000000, QStringLiteral("64x48")));
  ASSERT_TRUE(waitUntil([&] { return job.progress()->value() > 2; }, 120000));
  QTest::mouseClick(job.cancelButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !job.running(); }, 60000));
  EXPECT_TRUE(app.window().statusLine()->text().startsWith("Recording cancelled")) << app.window().statusLine()->text().toStdString();
  EXPECT_TRUE(QDir(q(dir.path())).entryList({"*long*", ".long*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}
