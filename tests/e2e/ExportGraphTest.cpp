// dynnet --export-graph and --filmstrip as a user runs them, with no
// display server: the graph written is read back with networkx and checked
// against a count made straight from the fixture file, and a filmstrip's
// panels are the frames a recording makes at the same times.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include "HeadlessRun.h"

namespace {

// Runs the program as child processes and judges it only by exit code, standard error and the
// files it leaves in a temporary directory. Each command goes through run(), so the program and
// the Python checker share one display-less environment. Exported graphs are handed to the checker
// together with the fixture, the time, the window and the node rule, and it makes the comparison.
// The filmstrip test instead compares pixels between two runs that share their settings. Refused
// command lines must exit with 2 and leave no output behind, while a failed write exits with 1.
const QString kProgram = QStringLiteral(DYNNET_PROGRAM);
const QString kFixture = QStringLiteral(DYNNET_SOURCE_DIR "/tests/fixtures/export-counts.tsv");
const QString kChecker = QStringLiteral(DYNNET_SOURCE_DIR "/tests/e2e/check_export.py");
using e2e_test::Finished;

// `leakCheck` false for a filmstrip: LeakSanitizer's tracer crashes on it
// (see runWithoutDisplay).
Finished run(const QString& program, const QStringList& arguments, bool leakCheck = true) {
  return e2e_test::runWithoutDisplay(program, arguments, {}, leakCheck);
}

qint64 utcSeconds(const QString& text) {
  return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"))
      .toTimeZone(QTimeZone::utc())
      .toSecsSinceEpoch();
}

}  // namespace

TEST(ExportGraph, TheGraphWrittenIsTheCountStraightFromTheFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    const char* at;
    const char* window;  // seconds, as the checker reads them
    // The same length as `window` in the program's own notation. The two must be changed together:
    // 2d goes with 2 * 86400 = 172800.
    const char* windowOption;
    const char* rule;
    const char* extension;
    const char* speed;  // empty: the clock of time stamps
  };
  // The speed is never passed to the checker, so a row with one expects the same graph as the
  // plain clock would give.
  const Case cases[] = {
      {"2004-05-01 09:00:00", "0", "0", "all", ".gexf", ""},
      {"2004-05-02 10:00:00", "0", "0", "active", ".graphml", ""},
      {"2004-05-03 07:45:00", "172800", "2d", "active", ".gexf", ""},
      {"2004-05-05 12:00:00", "604800", "1w", "all", ".graphml", "6h"},
      {"2004-05-09 09:00:00", "86400", "1d", "active", ".gexf", "1d"},
      {"2004-05-04 00:00:00", "43200", "12h", "active", ".graphml", ""},  // nothing in the window
      {"2004-06-30 00:00:00", "86400", "1d", "active", ".gexf", ""},      // after the span: empty
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.at) + " window " + c.windowOption + " " + c.rule + c.extension);
    // The index gives each case a file of its own, graph0.gexf, then graph1.graphml, so an earlier
    // case's output cannot be mistaken for this one's.
    const QString out = dir.filePath(QStringLiteral("graph%1%2").arg(index++).arg(c.extension));
    QStringList arguments{"--export-graph", out, "--at", c.at, "--utc", "--seed", "1", "--window",
                          c.windowOption, "--show-nodes", c.rule};
    if (*c.speed != '\0') arguments << "--speed" << c.speed;
    const Finished exported = run(kProgram, arguments << kFixture);
    // Stops the whole test, not just this case: without an export the checker has nothing to read.
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    EXPECT_TRUE(exported.err.contains("wrote " + out)) << exported.err.toStdString();
    const Finished checked = run(QStringLiteral(DYNNET_SYSTEM_PYTHON),
                            {kChecker, out, kFixture, QString::number(utcSeconds(c.at)), c.window, c.rule});
    // The verdict is the printed text, not the exit code. Both streams are shown on failure, so a
    // Python traceback is visible too.
    EXPECT_EQ(checked.out.trimmed(), "OK") << checked.out.toStdString() << checked.err.toStdString();
  }
}

TEST(ExportGraph, ATimeOutsideTheSpanIsSaidAndABadPlaceWritesNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString late = dir.filePath("late.gexf");
  const Finished after = run(kProgram, {"--export-graph", late, "--at", "2010-01-01 00:00:00", "--utc", "--window",
                                   "1d", kFixture});
  EXPECT_EQ(after.exitCode, 0);
  EXPECT_TRUE(after.err.contains("after the last time stamp: no edge is active")) << after.err.toStdString();
  // An empty time is still a success: the warning goes to standard error and the graph is written
  // all the same.
  EXPECT_TRUE(QFileInfo::exists(late));

  // The directory "missing" is never created, so the path cannot be opened. The command line
  // itself is valid, hence exit code 1 and not 2.
  const QString nowhere = dir.filePath("missing/graph.gexf");
  const Finished unwritable = run(kProgram, {"--export-graph", nowhere, "--at", "2004-05-02 08:00:00", "--utc", kFixture});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_TRUE(unwritable.err.startsWith("dynnet: ")) << unwritable.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(nowhere));

  struct Misuse {
    QStringList arguments;
    const char* says;
  };
  const Misuse misuses[] = {
      {{"--export-graph", dir.filePath("g.txt"), "--at", "0"}, ".gexf or .graphml"},
      {{"--export-graph", dir.filePath("g.gexf")}, "needs --at"},
      {{"--export-graph", dir.filePath("g.gexf"), "--at", "0", "--frames", "3"}, "for recordings"},
      {{"--export-graph", dir.filePath("g.gexf"), "--at", "0", "--record", dir.filePath("f")}, "one of them"},
      {{"--export-graph", dir.filePath("g.gexf"), "--at", "soon"}, "--at"},
  };
  for (const Misuse& misuse : misuses) {
    // Appending changes a list in place, so the fixture goes onto a copy of the const row.
    const Finished refused = run(kProgram, QStringList(misuse.arguments) << kFixture);
    EXPECT_EQ(refused.exitCode, 2) << misuse.arguments.join(' ').toStdString();
    EXPECT_TRUE(refused.err.contains(misuse.says)) << refused.err.toStdString();
  }
  // Hidden names are matched as well, to catch a partly written temporary file. late.gexf from
  // above does not match the patterns and may stay.
  EXPECT_TRUE(QDir(dir.path()).entryList({"g.*", ".g*"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST(Filmstrip, PanelsAreTheFramesARecordingMakesAtTheirTimes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Panels at the start and five days on; the paced recording's frame 6
  // shows the same time, played the same way.
  const QStringList common{"--utc", "--seed", "3", "--size", "80x60", "--window", "1d", "--speed", "1d",
                           "--fps", "1", "--play-from", "2004-05-01 09:00:00", "--line-color", "white"};
  const QString strip = dir.filePath("strip.png");
  const Finished filmstrip = run(kProgram, QStringList{"--record", strip, "--filmstrip", "2x1", "--play-to",
                                                  "2004-05-06 09:00:00"}
                                          << common << kFixture,
                                 /*leakCheck=*/false);
  ASSERT_EQ(filmstrip.exitCode, 0) << filmstrip.err.toStdString();
  const QString frames = dir.filePath("frames");
  // At one frame a second and a day of data a second, frame n shows the start plus n - 1 days, so
  // frame 6 is 2004-05-06 09:00:00, the strip's --play-to.
  const Finished recording = run(kProgram, QStringList{"--record", frames, "--frames", "6"} << common << kFixture);
  ASSERT_EQ(recording.exitCode, 0) << recording.err.toStdString();

  const QImage picture(strip);
  // Two panels 80 wide with a gap of 4 between them make 164 by 60.
  ASSERT_EQ(picture.size(), QSize(2 * 80 + 4, 60));
  // QImage equality also compares the pixel format, so all pictures are brought to one format
  // first. A frame file that is missing loads as a null image and fails the comparison below.
  const QImage first = QImage(frames + "/frame-000001.png").convertToFormat(QImage::Format_RGB888);
  const QImage sixth = QImage(frames + "/frame-000006.png").convertToFormat(QImage::Format_RGB888);
  const QImage panels = picture.convertToFormat(QImage::Format_RGB888);
  EXPECT_EQ(panels.copy(0, 0, 80, 60), first);
  // The second panel starts after the first and the gap, at 80 + 4 = 84.
  EXPECT_EQ(panels.copy(84, 0, 80, 60), sixth);
  // Without this, a picture that never changes would pass both comparisons.
  EXPECT_NE(first, sixth);
}

TEST(Filmstrip, BadLayoutsAndAMovieAreRefusedWithExit2) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    QStringList arguments;
    const char* says;
  };
  // In the 20x20 row the width is what breaks the limit: 20 * 1280 = 25600 exceeds 16384, while 20
  // * 720 = 14400 does not.
  const Case cases[] = {
      {{"--record", dir.filePath("s.png"), "--filmstrip", "0x3"}, "COLUMNSxROWS"},
      {{"--record", dir.filePath("s.png"), "--filmstrip", "1000x1000"}, "COLUMNSxROWS"},
      {{"--record", dir.filePath("s.png"), "--filmstrip", "20x20", "--size", "1280x720"}, "16384"},
      {{"--record", dir.filePath("s.mp4"), "--filmstrip", "4x3"}, "must end in .png"},
      {{"--record", dir.filePath("s.png"), "--filmstrip", "4x3", "--frames", "9"}, "for movies"},
  };
  for (const Case& c : cases) {
    const Finished refused = run(kProgram, QStringList(c.arguments) << "--utc" << kFixture);
    EXPECT_EQ(refused.exitCode, 2) << c.arguments.join(' ').toStdString();
    EXPECT_TRUE(refused.err.contains(c.says)) << refused.err.toStdString();
  }
  // No run here succeeds, so the directory must be wholly empty, subdirectories and hidden files
  // included.
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}
