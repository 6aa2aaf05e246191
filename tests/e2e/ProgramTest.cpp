// dynnet as a user starts it: the command line, and the example data set
// played in a window, seen from outside through the program's standard
// error and a screenshot of the display.
//
// The window test runs the program on an X server of its own (Xvfb), so
// that no other test's window can cover it, take its keyboard focus or put
// red points of its own into the screenshot.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

const QString kProgram = QStringLiteral(DYNNET_PROGRAM);
const QString kExample = QStringLiteral(DYNNET_SOURCE_DIR "/examples/office-messages.tsv");

// Generous: the machine may be loaded, and the sanitizer build is slow.
constexpr int kLongWaitMs = 120000;

struct Finished {
  int exitCode = -1;
  QString out;
  QString err;
};

// The environment of a dynnet process on `display` (":N"), or on none when
// it is empty: no other display or platform of the caller's leaks in.
QProcessEnvironment environmentOn(const QString& display) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (display.isEmpty()) {
    environment.remove("DISPLAY");
  } else {
    environment.insert("DISPLAY", display);
  }
  environment.remove("WAYLAND_DISPLAY");
  environment.remove("QT_QPA_PLATFORM");
  return environment;
}

// Runs dynnet to its end with `arguments`, without any display.
Finished runWithoutDisplay(const QStringList& arguments) {
  QProcess process;
  process.setProcessEnvironment(environmentOn(QString()));
  process.start(kProgram, arguments);
  EXPECT_TRUE(process.waitForFinished(kLongWaitMs));
  Finished run;
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
  run.err = QString::fromLocal8Bit(process.readAllStandardError());
  return run;
}

// An X server of the test's own; it picks a free display number itself.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    server_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    if (!server_.waitForStarted(kLongWaitMs)) return;
    QDeadlineTimer deadline(kLongWaitMs);
    while (!server_.canReadLine() && !deadline.hasExpired() && server_.state() == QProcess::Running) {
      server_.waitForReadyRead(100);
    }
    const QString number = QString::fromLatin1(server_.readLine()).trimmed();
    if (!number.isEmpty()) name_ = QLatin1Char(':') + number;
  }
  ~PrivateDisplay() {
    server_.terminate();
    if (!server_.waitForFinished(10000)) server_.kill();
    server_.waitForFinished(10000);
  }

  // ":N", or empty when the server could not be started.
  const QString& name() const { return name_; }

 private:
  QProcess server_;
  QString name_;
};

// The display's whole screen, as ImageMagick's import takes it.
QImage screenshot(const QString& display, const QString& file) {
  QProcess import;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", display);
  import.setProcessEnvironment(environment);
  import.start("import", {"-window", "root", file});
  EXPECT_TRUE(import.waitForFinished(kLongWaitMs)) << "import did not finish";
  EXPECT_EQ(import.exitCode(), 0) << import.readAllStandardError().toStdString();
  return QImage(file);
}

bool isRed(QRgb pixel) { return qRed(pixel) >= 200 && qGreen(pixel) <= 60 && qBlue(pixel) <= 60; }

// The red pixels of a picture, as offsets y * width + x.
std::set<int> redPixels(const QImage& image) {
  std::set<int> red;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) {
      if (isRed(line[x])) red.insert(y * rgb.width() + x);
    }
  }
  return red;
}

// The number of separate red patches (8-connected).
int redPatches(const std::set<int>& red, int width) {
  std::set<int> left = red;
  int patches = 0;
  while (!left.empty()) {
    ++patches;
    std::vector<int> stack{*left.begin()};
    left.erase(left.begin());
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int x = at % width + dx;
          if (x < 0 || x >= width) continue;
          const auto next = left.find(at + dy * width + dx);
          if (next != left.end()) {
            stack.push_back(*next);
            left.erase(next);
          }
        }
      }
    }
  }
  return patches;
}

int lineCount(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  return file.readAll().count('\n');
}

}  // namespace

TEST(ProgramCommandLine, HelpAndVersionPrintAndSucceedWithoutADisplay) {
  const Finished help = runWithoutDisplay({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.startsWith("Usage: dynnet [--play] ")) << help.out.toStdString();
  for (const char* option : {"--play", "--format", "--utc", "--tz", "--show-tz"}) {
    EXPECT_TRUE(help.out.contains(option)) << option;
  }
  EXPECT_EQ(help.err, "");

  const Finished version = runWithoutDisplay({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "dynnet " DYNNET_VERSION "\n");
}

TEST(ProgramCommandLine, AnUnknownOptionPrintsTheUsageToStandardErrorAndExitsWith2) {
  for (const QStringList& arguments :
       {QStringList{"--bogus"}, QStringList{"--play", "a.tsv", "b.tsv"},
        QStringList{"--format", "xml"}, QStringList{"--point-color", "nocolour", "a.tsv"}, QStringList{"--tz", "Nowhere/Atlantis", "a.tsv"},
        QStringList{"--show-tz", "Nowhere/Atlantis", "a.tsv"}}) {
    const Finished run = runWithoutDisplay(arguments);
    EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
    EXPECT_TRUE(run.err.contains("Usage: dynnet [--play] ")) << run.err.toStdString();
    EXPECT_EQ(run.out, "");
  }
}

TEST(Program, PlaysTheExampleInAWindow) {
  PrivateDisplay display;
  ASSERT_FALSE(display.name().isEmpty()) << "Xvfb could not be started";
  const int records = lineCount(kExample);
  ASSERT_GT(records, 1000);

  QProcess dynnet;
  QProcessEnvironment environment = environmentOn(display.name());
  environment.insert("TZ", "UTC0");
  dynnet.setProcessEnvironment(environment);
  dynnet.start(kProgram, {"--play", kExample});
  ASSERT_TRUE(dynnet.waitForStarted(kLongWaitMs));

  // Standard error: the model's and the view's log lines, then the dump of
  // every record of the example.
  const QRegularExpression logLine(
      R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} dynnet\[(\d+)\] (.*)$)");
  const QRegularExpression dumpLine(R"(^[0-9.e+]+\t\d+\t\d+$)");
  std::vector<std::string> logged;
  bool dumpStarted = false;
  int dumped = 0;
  int largestId = -1;
  QByteArray pending;
  QDeadlineTimer deadline(kLongWaitMs);
  auto readyToLook = [&] {
    const bool allLogged = std::find(logged.begin(), logged.end(), "prepareOpenGL") != logged.end();
    return allLogged && dumpStarted && dumped == records;
  };
  while (!readyToLook() && !deadline.hasExpired() && dynnet.state() == QProcess::Running) {
    dynnet.waitForReadyRead(100);
    pending += dynnet.readAllStandardError();
    int end;
    while ((end = pending.indexOf('\n')) >= 0) {
      const QString line = QString::fromLocal8Bit(pending.left(end));
      pending.remove(0, end + 1);
      const QRegularExpressionMatch log = logLine.match(line);
      if (log.hasMatch()) {
        EXPECT_EQ(log.captured(1).toLongLong(), dynnet.processId());
        logged.push_back(log.captured(2).toStdString());
      } else if (line == "Data:") {
        dumpStarted = true;
      } else if (dumpStarted && dumpLine.match(line).hasMatch()) {
        ++dumped;
        for (const QString& id : line.split('\t').mid(1)) largestId = std::max(largestId, id.toInt());
      }
    }
  }
  ASSERT_EQ(dynnet.state(), QProcess::Running) << "dynnet ended: " << dynnet.exitCode();
  ASSERT_GE(logged.size(), 3u);
  EXPECT_EQ(logged[0], "Init network!");
  EXPECT_EQ(logged[1], "Init regions!");
  EXPECT_NE(std::find(logged.begin(), logged.end(), "prepareOpenGL"), logged.end());
  EXPECT_TRUE(dumpStarted);
  EXPECT_EQ(dumped, records);
  EXPECT_EQ(largestId, 99);  // a hundred people

  // The window: red points, several patches of them, and they move.
  QTemporaryDir pictures;
  ASSERT_TRUE(pictures.isValid());
  std::set<int> first;
  int width = 0;
  bool sawPoints = false;
  QDeadlineTimer pointsDeadline(kLongWaitMs);
  while (!sawPoints && !pointsDeadline.hasExpired()) {
    const QImage shot = screenshot(display.name(), pictures.filePath("first.png"));
    ASSERT_FALSE(shot.isNull());
    width = shot.width();
    first = redPixels(shot);
    sawPoints = redPatches(first, width) >= 3;
    if (!sawPoints) QThread::msleep(200);
  }
  ASSERT_TRUE(sawPoints) << first.size() << " red pixels in " << redPatches(first, width)
                         << " patches";
  // A node is a square of 4 by 4 pixels; lines drawn over some of them may
  // hide parts.
  EXPECT_GE(first.size(), 16u * 10u);

  bool moved = false;
  QDeadlineTimer moveDeadline(kLongWaitMs);
  while (!moved && !moveDeadline.hasExpired()) {
    QThread::msleep(200);
    const std::set<int> later = redPixels(screenshot(display.name(), pictures.filePath("later.png")));
    moved = !later.empty() && later != first;
  }
  EXPECT_TRUE(moved) << "the red points did not move";

  dynnet.terminate();
  if (!dynnet.waitForFinished(10000)) dynnet.kill();
  dynnet.waitForFinished(10000);
}

// Every setting of the panel is an option of the window too: the nodes of
// --point-color and --point-size are what the window draws, and the panel
// shows the values.
TEST(Program, TheWindowTakesThePanelsSettingsFromTheCommandLine) {
  PrivateDisplay display;
  ASSERT_FALSE(display.name().isEmpty()) << "Xvfb could not be started";
  QProcess dynnet;
  dynnet.setProcessEnvironment(environmentOn(display.name()));
  // The load's dump is not read here: it must not fill the pipe and block.
  dynnet.setStandardErrorFile(QProcess::nullDevice());
  dynnet.start(kProgram, {"--point-color", "#00ff00", "--point-size=6", "--seed", "1", kExample});
  ASSERT_TRUE(dynnet.waitForStarted(kLongWaitMs));
  QTemporaryDir pictures;
  ASSERT_TRUE(pictures.isValid());
  // A hundred nodes of 6 by 6 pixels, some behind others or under lines,
  // in the view (the left of the screen; the panel's colour well, on the
  // right, shows the colour too).
  int green = 0;
  QDeadlineTimer deadline(kLongWaitMs);
  while (green < 36 * 50 && !deadline.hasExpired() && dynnet.state() == QProcess::Running) {
    QThread::msleep(200);
    const QImage shot =
        screenshot(display.name(), pictures.filePath("shot.png")).convertToFormat(QImage::Format_RGB32);
    green = 0;
    for (int y = 0; y < shot.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
      for (int x = 0; x < shot.width() * 6 / 10; ++x) green += (line[x] & 0xffffff) == 0x00ff00;
    }
  }
  EXPECT_GE(green, 36 * 50) << "green pixels of the points";
  dynnet.terminate();
  if (!dynnet.waitForFinished(10000)) dynnet.kill();
  dynnet.waitForFinished(10000);
}

// The zone chosen on the command line reaches the loader: a CSV whose time
// names no zone is read in it, as the dump of the edge store shows.
TEST(Program, ReadsTimeStampsInTheZoneOfTheCommandLine) {
  PrivateDisplay display;
  ASSERT_FALSE(display.name().isEmpty()) << "Xvfb could not be started";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString csv = dir.filePath("messages.csv");
  {
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("time,from,to\r\n1970-01-01 10:00:00,alice,bob\r\n");
  }
  const struct {
    const char* tz;
    QStringList options;
    const char* dumped;
  } cases[] = {
      {"UTC0", {}, "36000\t0\t1"},
      {"JST-9", {"--utc"}, "36000\t0\t1"},
      {"UTC0", {"--tz", "JST-9"}, "3600\t0\t1"},
  };
  for (const auto& c : cases) {
    QProcess dynnet;
    QProcessEnvironment environment = environmentOn(display.name());
    environment.insert("TZ", c.tz);
    dynnet.setProcessEnvironment(environment);
    dynnet.start(kProgram, c.options + QStringList{csv});
    ASSERT_TRUE(dynnet.waitForStarted(kLongWaitMs));
    QByteArray err;
    QDeadlineTimer deadline(kLongWaitMs);
    while (!err.contains(QByteArray("Data:\n") + c.dumped + "\n") && !deadline.hasExpired() &&
           dynnet.state() == QProcess::Running) {
      dynnet.waitForReadyRead(100);
      err += dynnet.readAllStandardError();
    }
    EXPECT_TRUE(err.contains(QByteArray("Data:\n") + c.dumped + "\n"))
        << c.options.join(' ').toStdString() << ": " << err.toStdString();
    dynnet.terminate();
    if (!dynnet.waitForFinished(10000)) dynnet.kill();
    dynnet.waitForFinished(10000);
  }
}

// Where the timeline and the time readout are in a screenshot: the rows and
// columns of the timeline's bars, and the readout's strip under its left end.
struct TimelineRegion {
  QRect bars;     // empty when no bar was found
  int marks = 0;  // pixels of the current-time mark
};

bool isBar(QRgb pixel) {
  return std::abs(qRed(pixel) - 90) <= 12 && std::abs(qGreen(pixel) - 150) <= 12 && std::abs(qBlue(pixel) - 220) <= 12;
}
bool isMark(QRgb pixel) { return qRed(pixel) >= 240 && std::abs(qGreen(pixel) - 200) <= 15 && qBlue(pixel) <= 70; }

TimelineRegion findTimeline(const QImage& image) {
  TimelineRegion region;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) {
      if (isBar(line[x])) region.bars |= QRect(x, y, 1, 1);
      if (isMark(line[x])) ++region.marks;
    }
  }
  return region;
}

// The dark pixels (text) of a region of a light background.
QImage textOf(const QImage& image, const QRect& area) {
  QImage part = image.copy(area).convertToFormat(QImage::Format_Grayscale8);
  for (int y = 0; y < part.height(); ++y) {
    uchar* line = part.scanLine(y);
    for (int x = 0; x < part.width(); ++x) line[x] = line[x] < 128 ? 0 : 255;
  }
  return part;
}

int darkPixels(const QImage& text) {
  int dark = 0;
  for (int y = 0; y < text.height(); ++y) {
    for (int x = 0; x < text.width(); ++x) dark += qGray(text.pixel(x, y)) == 0 ? 1 : 0;
  }
  return dark;
}

TEST(Program, ShowsTheCurrentTimeAndTheTimelineWhilePlaying) {
  PrivateDisplay display;
  ASSERT_FALSE(display.name().isEmpty()) << "Xvfb could not be started";
  QProcess dynnet;
  QProcessEnvironment environment = environmentOn(display.name());
  environment.insert("TZ", "UTC0");
  dynnet.setProcessEnvironment(environment);
  dynnet.setStandardErrorFile(QProcess::nullDevice());
  dynnet.start(kProgram, {"--play", kExample});
  ASSERT_TRUE(dynnet.waitForStarted(kLongWaitMs));

  // The timeline under the view: bars of records across most of the view's
  // width, and the mark of the current time.
  QTemporaryDir pictures;
  ASSERT_TRUE(pictures.isValid());
  QImage shot;
  TimelineRegion timeline;
  QDeadlineTimer deadline(kLongWaitMs);
  while (!deadline.hasExpired()) {
    shot = screenshot(display.name(), pictures.filePath("timeline.png"));
    ASSERT_FALSE(shot.isNull());
    timeline = findTimeline(shot);
    if (timeline.bars.width() > shot.width() / 3 && timeline.marks > 0) break;
    QThread::msleep(200);
  }
  ASSERT_GT(timeline.bars.width(), shot.width() / 3) << "no timeline";
  EXPECT_GT(timeline.marks, 0);
  EXPECT_LE(timeline.bars.height(), 60);
  EXPECT_GT(timeline.bars.top(), shot.height() / 2);

  // The readout under the timeline's left end: text, and other text a
  // moment later, as the time moves on.
  const QRect readout(timeline.bars.left(), timeline.bars.bottom() + 2, 260, 24);
  const QImage first = textOf(shot, readout);
  EXPECT_GT(darkPixels(first), 100) << "no readout text";
  bool changed = false;
  QDeadlineTimer moveDeadline(kLongWaitMs);
  while (!changed && !moveDeadline.hasExpired()) {
    QThread::msleep(300);
    changed = textOf(screenshot(display.name(), pictures.filePath("later.png")), readout) != first;
  }
  EXPECT_TRUE(changed) << "the readout did not change while playing";

  dynnet.terminate();
  if (!dynnet.waitForFinished(10000)) dynnet.kill();
  dynnet.waitForFinished(10000);
}

TEST(Program, SaysSoWhenThereIsNoOpenGL) {
  PrivateDisplay display;
  ASSERT_FALSE(display.name().isEmpty()) << "Xvfb could not be started";
  QProcess dynnet;
  QProcessEnvironment environment = environmentOn(display.name());
  // Qt's X11 platform without any OpenGL integration: no context at all.
  environment.insert("QT_XCB_GL_INTEGRATION", "none");
  dynnet.setProcessEnvironment(environment);
  dynnet.start(kProgram, {kExample});
  ASSERT_TRUE(dynnet.waitForStarted(kLongWaitMs));

  QByteArray err;
  QDeadlineTimer deadline(kLongWaitMs);
  while (!err.contains("dynnet: no OpenGL context") && !deadline.hasExpired() &&
         dynnet.state() == QProcess::Running) {
    dynnet.waitForReadyRead(100);
    err += dynnet.readAllStandardError();
  }
  EXPECT_TRUE(err.contains("dynnet: no OpenGL context with fixed-function drawing can be made"))
      << err.toStdString();
  // It stops before the window: no model, no data set read.
  EXPECT_FALSE(err.contains("Init network!"));
  // The same words wait in a message box for the user; the test does not
  // press its button.
  dynnet.terminate();
  if (!dynnet.waitForFinished(10000)) dynnet.kill();
  dynnet.waitForFinished(10000);
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
