// The window's node table, graph export and a node's story, driven as a
// user drives them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>

#include "AppTestSupport.h"
#include "TestSupport.h"
#include "model/NodeTable.h"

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

  EXPECT_FALSE(app.window().exportGraph(q(dir.path() + "/shown.txt")));
  EXPECT_FALSE(QFile::exists(q(dir.path() + "/shown.txt")));
}
