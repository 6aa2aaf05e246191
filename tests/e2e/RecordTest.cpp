// dynnet --record as a user runs it, with no display server at all: the
// frames it writes (PNG files, an .mp4 read back with ffprobe), that a seed
// makes them the same from run to run, and its errors.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QSet>
#include <QTimeZone>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <string>
#include <vector>

#include "HeadlessRun.h"

namespace {

const QString kProgram = QStringLiteral(DYNNET_PROGRAM);
const QString kExample = QStringLiteral(DYNNET_SOURCE_DIR "/examples/office-messages.tsv");

using e2e_test::Finished;
using e2e_test::kLongWaitMs;

// Runs dynnet with no display of any kind; `extra` adds to its environment;
// `leakCheck` as for runWithoutDisplay.
Finished runHeadless(const QStringList& arguments, const QStringList& extra = {},
                     bool leakCheck = true) {
  return e2e_test::runWithoutDisplay(kProgram, arguments, extra, leakCheck);
}

// Records `frames` frames of the example into `out` at 320x240.
Finished record(const QString& out, int frames, const QStringList& options) {
  return runHeadless(
      QStringList{"--record", out, "--frames", QString::number(frames), "--size", "320x240"} +
      options + QStringList{kExample});
}

QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString frameName(int number) {
  return QStringLiteral("frame-%1.png").arg(number, 6, 10, QLatin1Char('0'));
}

// The lines of standard error that the program itself writes as errors.
QStringList errorLines(const QString& err) {
  QStringList lines;
  for (const QString& line : err.split('\n')) {
    if (line.startsWith("dynnet: ")) lines << line;
  }
  return lines;
}

QStringList entriesOf(const QString& directory) {
  return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                   QDir::NoDotAndDotDot);
}

}  // namespace

TEST(Record, TheExampleBecomesNumberedPngFramesOfTheAskedSize) {
  QTemporaryDir place;
  ASSERT_TRUE(place.isValid());
  const QString out = place.filePath("frames");
  const Finished run = record(out, 4, {"--seed", "11"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  // The load's log lines and dump are kept, as the window writes them.
  EXPECT_TRUE(run.err.contains("Init network!"));
  EXPECT_TRUE(run.err.contains("\nData:\n"));
  EXPECT_EQ(errorLines(run.err), QStringList());

  EXPECT_EQ(entriesOf(place.path()), QStringList{"frames"});  // nothing left beside it
  EXPECT_EQ(entriesOf(out), (QStringList{frameName(1), frameName(2), frameName(3), frameName(4)}));
  const QImage first(QDir(out).filePath(frameName(1)));
  ASSERT_EQ(first.size(), QSize(320, 240));
  for (int frame = 2; frame <= 4; ++frame) {
    const QImage later(QDir(out).filePath(frameName(frame)));
    EXPECT_EQ(later.size(), QSize(320, 240));
    EXPECT_NE(later.convertToFormat(QImage::Format_RGB888),
              first.convertToFormat(QImage::Format_RGB888))
        << "frame " << frame << " shows what frame 1 shows";
  }
}

TEST(Record, TheSameSeedGivesByteIdenticalFramesAndAnotherSeedOthers) {
  QTemporaryDir place;
  ASSERT_TRUE(place.isValid());
  const struct {
    const char* name;
    const char* seed;
  } runs[] = {{"a", "11"}, {"b", "11"}, {"c", "12"}};
  for (const auto& r : runs) {
    const Finished run = record(place.filePath(r.name), 3, {"--seed", r.seed});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  }
  for (int frame = 1; frame <= 3; ++frame) {
    const QByteArray a = bytesOf(place.filePath("a/" + frameName(frame)));
    ASSERT_FALSE(a.isEmpty());
    EXPECT_EQ(a, bytesOf(place.filePath("b/" + frameName(frame)))) << "frame " << frame;
    EXPECT_NE(a, bytesOf(place.filePath("c/" + frameName(frame)))) << "frame " << frame;
  }
}

// --show-tz moves no instant: the frames show the same network, and only
// the clock in the bottom-left corner differs (another zone's time, named).
TEST(Record, ShowTzChangesTheClockAlone) {
  QTemporaryDir place;
  ASSERT_TRUE(place.isValid());
  const struct {
    const char* name;
    QStringList options;
  } runs[] = {{"plain", {}}, {"utc", {"--show-tz", "UTC"}}, {"tokyo", {"--show-tz=Asia/Tokyo"}}};
  for (const auto& r : runs) {
    const Finished run = record(place.filePath(r.name), 2, QStringList{"--seed", "11"} + r.options);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  }
  for (int frame = 1; frame <= 2; ++frame) {
    const QImage plain = QImage(place.filePath("plain/" + frameName(frame))).convertToFormat(QImage::Format_RGB888);
    ASSERT_FALSE(plain.isNull());
    for (const char* shown : {"utc", "tokyo"}) {
      const QImage other =
          QImage(place.filePath(QString::fromLatin1(shown) + "/" + frameName(frame))).convertToFormat(QImage::Format_RGB888);
      ASSERT_EQ(other.size(), plain.size());
      EXPECT_EQ(other.copy(0, 0, 320, 160), plain.copy(0, 0, 320, 160)) << shown << " frame " << frame;
      EXPECT_NE(other.copy(0, 200, 200, 40), plain.copy(0, 200, 200, 40)) << shown << " frame " << frame;
    }
  }
  const Finished unknown = record(place.filePath("none"), 1, {"--show-tz", "Nowhere/Atlantis"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(errorLines(unknown.err), QStringList{"dynnet: unknown time zone 'Nowhere/Atlantis'"});
  EXPECT_FALSE(QFileInfo::exists(place.filePath("none")));
}

// A frame is the network after (frame - 1) × K ticks of the clock, whatever
// the time the machine takes: frame 3 at 4 ticks a frame is frame 2 at 8,
// and frame 5 at 1 tick a frame is frame 2 at 4.
TEST(Record, FramesFollowTheClockTicksNotTime) {
  QTemporaryDir place;
  ASSERT_TRUE(place.isValid());
  for (const char* ticks : {"1", "4", "8"}) {
    const Finished run =
        record(place.filePath(ticks), 5, {"--seed", "5", "--ticks-per-frame", ticks});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  }
  // The default is modelFrameSkip + 2 = 4: one time stamp a frame.
  ASSERT_EQ(record(place.filePath("default"), 3, {"--seed", "5"}).exitCode, 0);

  const auto frame = [&place](const char* ticks, int number) {
    return bytesOf(place.filePath(QString(ticks) + "/" + frameName(number)));
  };
  ASSERT_FALSE(frame("4", 3).isEmpty());
  EXPECT_EQ(frame("4", 3), frame("8", 2));
  EXPECT_EQ(frame("4", 5), frame("8", 3));
  EXPECT_EQ(frame("1", 5), frame("4", 2));
  EXPECT_EQ(frame("default", 3), frame("4", 3));
  // Frame 1 is the network after the load, before any tick.
  EXPECT_EQ(frame("1", 1), frame("8", 1));
  EXPECT_NE(frame("1", 2), frame("1", 1));
}

// --play-from moves the clock before frame 1: to the first time stamp it
// changes nothing, to a later one it does (the time stamps are read in UTC
// here, by the test's TZ).
TEST(Record, PlayFromSeeksBeforeTheFirstFrame) {
  QTemporaryDir place;
  ASSERT_TRUE(place.isValid());
  const struct {
    const char* name;
    QStringList options;
  } runs[] = {
      {"plain", {}},
      {"first", {"--play-from", "2004-06-07 08:03:32"}},
      {"seconds", {"--play-from=1086595412"}},
      {"later", {"--play-from", "2004-06-25 18:44:47"}},
  };
  for (const auto& r : runs) {
    const Finished run = record(place.filePath(r.name), 1, QStringList{"--seed", "9"} + r.options);
    ASSERT_EQ(run.exitCode, 0) << r.name << "\n" << run.err.toStdString();
  }
  const auto first = [&place](const char* name) {
    return bytesOf(place.filePath(QString(name) + "/" + frameName(1)));
  };
  ASSERT_FALSE(first("plain").isEmpty());
  EXPECT_EQ(first("first"), first("plain"));
  EXPECT_EQ(first("seconds"), first("plain"));
  EXPECT_NE(first("later"), first("plain"));
}

TEST(Record, AnMp4HoldsTheAskedNumberOfFrames) {
  QTemporaryDir place;
  ASSERT_TRUE(place.isValid());
  const QString out = place.filePath("example.mp4");
  const Finished run = record(out, 7, {"--seed", "3"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(entriesOf(place.path()), QStringList{"example.mp4"});

  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                          "stream=nb_read_frames,width,height", "-of", "csv=p=0", out});
  ASSERT_TRUE(probe.waitForFinished(kLongWaitMs));
  EXPECT_EQ(QString::fromLatin1(probe.readAllStandardOutput()).trimmed(), "320,240,7");
}

// Paced in data time with a window, the frame log has a line a frame:
// frame k at the first time plus k × speed / fps, its date as the clock
// shows it, and counts of active edges and shown nodes equal to those made
// straight from the file, for a table of windows, node rules and paces.
TEST(Record, TheFrameLogCountsWhatAScanOfTheFileCounts) {
  QTemporaryDir place;
  ASSERT_TRUE(place.isValid());
  // 60 records over about four hours, stamps repeating now and then, among
  // nine names; read in UTC.
  struct Record {
    qint64 time;
    QString from, to;
  };
  std::vector<Record> records;
  QString text;
  const qint64 base = QDateTime(QDate(2004, 5, 26), QTime(10, 0), Qt::UTC).toSecsSinceEpoch();
  qint64 t = base;
  for (int i = 0; i < 60; ++i) {
    if (i % 4 != 3) t += 37 + (i * 113) % 500;
    const QString from = QStringLiteral("n%1").arg((i * 7) % 9), to = QStringLiteral("n%1").arg((i * 5 + 2) % 9);
    records.push_back({t, from, to});
    text += QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString("yyyy-MM-dd HH:mm:ss") + "\t" +
            from + "\t" + to + "\n";
  }
  const QString data = place.filePath("log.tsv");
  {
    QFile file(data);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
  }
  const double first = static_cast<double>(records.front().time);
  const double last = static_cast<double>(records.back().time);
  struct Case {
    const char* name;
    QStringList options;
    double window;  // seconds; -1: all
    const char* showNodes;
    double speed;  // data seconds per second of the movie
    int fps;
    int frames;
  };
  const Case cases[] = {
      {"stamps", {"--frames", "6"}, 0, "all", 0, 30, 6},
      {"hour", {"--window", "1h", "--speed", "10m", "--frames", "20", "--show-nodes", "active"},
       3600, "active", 600, 30, 20},
      {"all", {"--window", "all", "--speed", "1h", "--fps", "4", "--frames", "17", "--show-nodes", "seen"},
       -1, "seen", 3600, 4, 17},
      {"duration", {"--window", "30m", "--duration", "2s", "--fps", "10", "--show-nodes", "seen"},
       1800, "seen", (last - first) / 2.0, 10, 20},
      // The activity look: the whole span in a minute, nodes from their
      // first edge on; the window given after it wins over the look's.
      {"look", {"--look", "activity", "--window", "2h", "--frames", "12"}, 7200, "seen", (last - first) / 60.0,
       30, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString log = place.filePath(QString(c.name) + ".csv");
    const Finished run = runHeadless(QStringList{"--record", place.filePath(c.name), "--size", "64x48",
                                                 "--seed", "1", "--frame-log", log, "--utc"} +
                                     c.options + QStringList{data});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), c.frames + 1);
    EXPECT_EQ(lines.front(), "frame,time,date,active_edges,nodes_shown");
    EXPECT_EQ(entriesOf(place.path()).filter(c.name).size(), 2) << "the frames and the log, no temporary";
    for (int k = 0; k < c.frames; ++k) {
      const QStringList fields = lines[k + 1].split(',');
      ASSERT_EQ(fields.size(), 5) << lines[k + 1].toStdString();
      EXPECT_EQ(fields[0].toInt(), k);
      const double time = fields[1].toDouble();
      if (c.speed > 0) {
        double expected = first + static_cast<double>(k) * c.speed / c.fps;
        while (expected > last) expected -= last - first;  // the end wraps as the clock's
        EXPECT_NEAR(time, expected, 1e-6) << k;
      }
      EXPECT_EQ(fields[2], QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(time)), Qt::UTC)
                               .toString("yyyy-MM-dd HH:mm:ss"));
      // The count straight from the records.
      qint64 key = 0;
      for (const Record& r : records) {
        if (static_cast<double>(r.time) <= time) key = r.time;
      }
      QSet<QString> active, seen;
      int edges = 0;
      for (const Record& r : records) {
        const double at = static_cast<double>(r.time);
        if (at > time) continue;
        seen << r.from << r.to;
        const bool in = c.window == 0 ? r.time == key : (c.window < 0 || at > time - c.window);
        if (!in) continue;
        ++edges;
        active << r.from << r.to;
      }
      EXPECT_EQ(fields[3].toInt(), edges) << "frame " << k << " at " << fields[2].toStdString();
      const int shown = QString(c.showNodes) == "active" ? active.size()
                        : QString(c.showNodes) == "seen" ? seen.size()
                                                        : 9;
      EXPECT_EQ(fields[4].toInt(), shown) << "frame " << k << " at " << fields[2].toStdString();
    }
  }
}

// Durations and paces that do not read, and paces that do not fit
// together, are refused with a reason and exit 2.
TEST(Record, BadDurationsAndPacesAreRefused) {
  QTemporaryDir place;
  ASSERT_TRUE(place.isValid());
  const QStringList bad[] = {
      {"--window", "abc", "--frames", "2"},      {"--window", "-3d", "--frames", "2"},
      {"--speed", "nan", "--frames", "2"},       {"--speed", "1e400", "--frames", "2"},
      {"--window", "7x", "--frames", "2"},       {"--duration", "0"},
      {"--duration", "5s", "--frames", "3"},     {"--duration", "5s", "--speed", "1d"},
      {"--play-to", "1086595412", "--frames", "3"}, {"--fps", "0", "--frames", "2"},
  };
  for (const QStringList& options : bad) {
    const Finished run = runHeadless(QStringList{"--record", place.filePath("out")} + options + QStringList{kExample});
    EXPECT_EQ(run.exitCode, 2) << options.join(' ').toStdString() << "\n" << run.err.toStdString();
    EXPECT_FALSE(errorLines(run.err).isEmpty()) << options.join(' ').toStdString();
  }
  EXPECT_TRUE(entriesOf(place.path()).isEmpty());
}

// Each refusal is one line on standard error, exit 2 for a command line
// that cannot be carried out and 1 for a failure to read, write or draw,
// and nothing is left under OUT's name or beside it.
TEST(Record, ErrorsSayWhyInOneLineAndLeaveNothingBehind) {
  QTemporaryDir place;
  ASSERT_TRUE(place.isValid());
  QFile plainFile(place.filePath("plain"));
  ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
  plainFile.close();
  ASSERT_TRUE(QDir(place.path()).mkpath("full/old"));

  const QString out = place.filePath("out");
  const QString dataSet = kExample;
  const QString downloads = QStringLiteral(DYNNET_DOWNLOADS);
  const struct {
    QStringList arguments;
    QStringList environment;
    int exitCode;
    const char* says;
  } cases[] = {
      {{"--record", out, "--frames", "2", "--size", "320x", dataSet}, {}, 2, "--size"},
      {{"--record", out, "--frames", "2", "--size", "0x240", dataSet}, {}, 2, "--size"},
      {{"--record", out, "--size", "320x240", dataSet}, {}, 2, "--frames"},
      {{"--record", out, "--frames", "2", "--bogus", dataSet}, {}, 2, "--bogus"},
      {{"--record", out + ".mp4", "--frames", "2", "--size", "321x240", dataSet}, {}, 2, "even"},
      {{"--record", place.filePath("plain/out"), "--frames", "2", dataSet}, {}, 1, "cannot write"},
      {{"--record", place.filePath("missing/out"), "--frames", "2", dataSet},
       {},
       1,
       "cannot write"},
      {{"--record", place.filePath("full"), "--frames", "2", dataSet}, {}, 1, "not empty"},
      {{"--record", out, "--frames", "2", place.filePath("none.tsv")}, {}, 1, "Cannot open "},
      // Downloads that cannot be read, and columns that do not fit.
      {{"--record", out, "--frames", "2", downloads + "/cut.txt.gz"}, {}, 1, "truncated gzip input"},
      {{"--record", out, "--frames", "2", downloads + "/encrypted.zip"}, {}, 1, "is encrypted"},
      {{"--record", out, "--frames", "2", "--columns", "4,1,2", downloads + "/headerless.csv"},
       {},
       2,
       "--columns: the column at position 4 is past the last"},
      {{"--record", out, "--frames", "2", "--columns", "time,from,to", downloads + "/messages-ms.csv"},
       {},
       2,
       "the header has no column \"time\""},
      {{"--record", out, "--frames", "2", "--time-unit", "ms", "--time-unit", "us", dataSet},
       {},
       2,
       "conflicting time units"},
      // No EGL driver to be found: no OpenGL at all.
      {{"--record", out, "--frames", "2", dataSet},
       {"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json"},
       1,
       "no OpenGL"},
      {{"--record", out + ".webm", "--frames", "2", dataSet}, {"PATH=/nonexistent"}, 1, "ffmpeg"},
  };
  for (const auto& c : cases) {
    const std::string what = c.arguments.join(' ').toStdString();
    const Finished run = runHeadless(c.arguments, c.environment);
    EXPECT_EQ(run.exitCode, c.exitCode) << what << "\n" << run.err.toStdString();
    const QStringList lines = errorLines(run.err);
    ASSERT_EQ(lines.size(), 1) << what << "\n" << run.err.toStdString();
    EXPECT_TRUE(lines[0].contains(c.says)) << what << "\n" << lines[0].toStdString();
    EXPECT_EQ(entriesOf(place.path()), (QStringList{"full", "plain"})) << what;
    EXPECT_EQ(entriesOf(place.filePath("full")), QStringList{"old"}) << what;
  }
}

// The files the collections hand out record as they come: compressed,
// archived, a contact list, milliseconds, a headerless CSV given columns.
TEST(Record, DownloadsRecordAsTheyCome) {
  QTemporaryDir place;
  ASSERT_TRUE(place.isValid());
  const QString downloads = QStringLiteral(DYNNET_DOWNLOADS);
  const struct {
    const char* file;
    QStringList options;
  } cases[] = {
      {"collegemsg.txt.gz", {}},
      {"download.tsv.ucsocial.tar.bz2", {}},
      {"contacts.dat", {}},
      // Its times count from a start of their own: --play-from takes the time elapsed.
      {"contacts.dat", {"--play-from", "day 0 00:10:00"}},
      {"messages-ms.csv", {}},
      {"headerless.csv", {"--columns", "3,1,2"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const QString out = place.filePath(QString::number(++n));
    // Unchecked for leaks: the millisecond CSV's run crashes LeakSanitizer's
    // tracer on a machine of many cores (see runWithoutDisplay).
    const Finished run = runHeadless(QStringList{"--record", out, "--frames", "2", "--size", "64x48"} +
                                         c.options + QStringList{downloads + "/" + c.file},
                                     {}, /*leakCheck=*/false);
    EXPECT_EQ(run.exitCode, 0) << c.file << "\n" << run.err.toStdString();
    EXPECT_EQ(entriesOf(out).size(), 2) << c.file;
  }
}

// A data set that gives no data set makes no movie: a binary file, an empty
// file, a directory and a CSV header with no record each end the recording
// with exit 1 and one line saying why, and nothing under OUT's name.
TEST(Record, ADataSetThatGivesNoRecordEndsWithExit1AndWritesNothing) {
  QTemporaryDir data;
  QTemporaryDir place;
  ASSERT_TRUE(data.isValid() && place.isValid());
  const auto write = [&](const char* name, const QByteArray& bytes) {
    QFile file(data.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  };
  QByteArray binary;
  for (int i = 0; i < 4096; ++i) binary.append(static_cast<char>((i * 7919 + 13) % 256));
  ASSERT_TRUE(QDir(data.path()).mkpath("directory"));
  const struct {
    QString path;
    const char* says;
  } cases[] = {
      {write("binary.dat", binary), "Nothing read from "},
      {write("empty.tsv", QByteArray()), "Nothing read from "},
      {data.filePath("directory"), "Cannot open "},
      {write("header.csv", "time,source,target\n"), "Nothing read from "},
  };
  for (const QString& out : {place.filePath("out.mp4"), place.filePath("frames")}) {
    for (const auto& c : cases) {
      const std::string what = (out + " " + c.path).toStdString();
      const Finished run = runHeadless({"--record", out, "--frames", "300", "--size", "320x240", c.path});
      EXPECT_EQ(run.exitCode, 1) << what << "\n" << run.err.toStdString();
      const QStringList lines = errorLines(run.err);
      ASSERT_EQ(lines.size(), 1) << what << "\n" << run.err.toStdString();
      EXPECT_TRUE(lines[0].startsWith("dynnet: " + QString(c.says) + c.path + ": ")) << what << "\n"
                                                                                     << lines[0].toStdString();
      EXPECT_EQ(entriesOf(place.path()), QStringList()) << what;
    }
  }
}

// SIGTERM (or Ctrl+C's SIGINT) while frames are being written: the
// recording ends between two frames and takes its temporary away, ffmpeg
// included.
TEST(Record, AnInterruptedRecordingLeavesNothing) {
  QTemporaryDir place;
  ASSERT_TRUE(place.isValid());
  for (const char* name : {"frames", "movie.mp4"}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    QProcess dynnet;
    dynnet.setProcessEnvironment(environment);
    dynnet.setStandardErrorFile(QProcess::nullDevice());
    dynnet.start(kProgram, {"--record", place.filePath(name), "--frames", "10000000", "--size",
                            "160x120", kExample});
    ASSERT_TRUE(dynnet.waitForStarted(kLongWaitMs));
    // Under way once its temporary is there.
    QDeadlineTimer deadline(kLongWaitMs);
    while (entriesOf(place.path()).isEmpty() && !deadline.hasExpired()) QThread::msleep(20);
    ASSERT_EQ(entriesOf(place.path()).size(), 1) << name;
    QThread::msleep(300);
    dynnet.terminate();
    ASSERT_TRUE(dynnet.waitForFinished(kLongWaitMs));
    EXPECT_EQ(dynnet.exitStatus(), QProcess::NormalExit) << name;
    EXPECT_EQ(dynnet.exitCode(), 130) << name;
    EXPECT_EQ(entriesOf(place.path()), QStringList()) << name;
  }
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
