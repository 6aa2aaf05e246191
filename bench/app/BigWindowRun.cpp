// dynnet_big_window_run PATH [--utc] [--shot PNG]
//
// A very big log in the real window, as a user meets it (gen_big_network
// writes one of the Stack Overflow network's shape), each step timed on the
// main thread: a MainWindow of 1600 x 1000 is shown, PATH entered in the
// data set field and loaded (the dump discarded), then
//
//   click  a left press and release on a node of the view (found from its
//          position and the drawing bounds) until the frame that shows it
//          selected has been drawn; five nodes;
//   find   the "Find node" field clicked (the names taken for completion),
//          then a name typed a key at a time, each key until the event loop
//          is idle again (the completer's list updated), then Return until
//          the node is selected;
//   play   "Animate" for five seconds with the frames drawn on the main
//          thread, then five with them drawn on the view's own thread (its
//          default): ticks a second, frames a second, the process's CPU in
//          cores, and the ratio of the ticks; then three seconds stopped,
//          CPU.
//
// With --shot the window is saved as a picture at the end.
//
// Run under a display: xvfb-run -a -s "-screen 0 1920x1200x24"
//   BUILD/bench/app/dynnet_big_window_run PATH --utc

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/CommandLine.h"
#include "app/DynamicNetworkController.h"
#include "app/MainWindow.h"
#include "app/NodeFinder.h"
#include "model/DynamicNetwork.h"
#include "view/DynamicNetworkOpenGLView.h"

namespace {

// The process's CPU time so far, user and system, in seconds.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double msSince(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// Runs the event loop until `done` holds, or `seconds` have passed.
bool waitFor(const std::function<bool()>& done, double seconds) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (msSince(timer) > seconds * 1000.0) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Processes events until none came for a few milliseconds.
void settle() {
  for (int quiet = 0; quiet < 3;) {
    QElapsedTimer slice;
    slice.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    quiet = msSince(slice) < 0.5 ? quiet + 1 : 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PATH [--utc] [--shot PNG]\n", argv[0]);
    return 2;
  }
  const QString path = QString::fromLocal8Bit(argv[1]);
  bool utc = false;
  QString shot;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--utc") == 0) utc = true;
    if (std::strcmp(argv[i], "--shot") == 0 && i + 1 < argc) shot = QString::fromLocal8Bit(argv[++i]);
  }
  DynamicNetworkOpenGLView::setDefaultSurfaceFormat();
  QApplication app(argc, argv);
  MainWindow window;
  if (utc) {
    ReadOptions options;
    options.zone = TimeZone::utc();
    if (DynamicNetwork* model = window.controller()->model()) model->setReadOptions(options);
  }
  window.resize(1600, 1000);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  window.activateWindow();
  if (!QTest::qWaitForWindowActive(&window)) std::printf("the window was not activated\n");
  DynamicNetworkOpenGLView& view = *window.view();

  QElapsedTimer timer;
  bool ended = false;
  QObject::connect(window.controller(), &DynamicNetworkController::loadEnded, [&] { ended = true; });
  {
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    close(null);
    timer.start();
    window.enterDataSet(path);
    waitFor([&] { return ended; }, 600.0);
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
  }
  DynamicNetwork& model = *view.model();
  std::printf("load: %.1f s in the window, %d nodes, %d edges\n", msSince(timer) / 1000.0,
              model.nodeCount(), model.edgeCount());
  settle();

  int frames = 0;
  QObject::connect(&view, &DynamicNetworkOpenGLView::frameDrawn, [&] { ++frames; });
  for (const double share : {0.0, 0.25, 0.5, 0.75, 0.999}) {
    const auto id = static_cast<int32_t>(share * (model.nodeCount() - 1));
    const Node& node = model.nodes()[static_cast<size_t>(id)];
    const Rect b = view.drawingBounds();
    const QPoint at(static_cast<int>((node.x - b.origin.x) / b.size.width * view.width()),
                    static_cast<int>(view.height() - (node.y - b.origin.y) / b.size.height * view.height()));
    const int before = frames;
    timer.start();
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at);
    const double pressed = msSince(timer);
    waitFor([&] { return frames > before; }, 30.0);
    std::printf("click: node %d -> selected %d; press handled %.1f ms, frame shown %.1f ms\n", id,
                view.selectedNode(), pressed, msSince(timer));
  }

  QLineEdit* field = window.findChild<QLineEdit*>("findNode");
  if (field) {
    timer.start();
    QTest::mouseClick(field, Qt::LeftButton);
    field->setFocus(Qt::MouseFocusReason);
    const double clicked = msSince(timer);
    settle();
    std::printf("find: field clicked: %.1f ms (%s), events settled %.1f ms\n", clicked,
                field->hasFocus() ? "focused" : "not focused", msSince(timer));
    const QString name = QStringLiteral("u1234567");
    for (const QChar key : name) {
      timer.start();
      QTest::keyClick(field, key.toLatin1());
      settle();
      const QAbstractItemView* popup = window.nodeFinder()->completer()->popup();
      std::printf("find: key '%c': %.1f ms (the list %s, %d rows)\n", key.toLatin1(), msSince(timer),
                  popup && popup->isVisible() ? "shown" : "hidden",
                  window.nodeFinder()->completer()->completionCount());
    }
    timer.start();
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    std::printf("find: Return: %.1f ms, selected %d\n", msSince(timer), view.selectedNode());
  }

  int ticks = 0;
  QObject::connect(&view, &DynamicNetworkOpenGLView::ticked, [&] { ++ticks; });
  // The frames drawn on the main thread, then on the view's own (its
  // default), one after the other.
  double ticksPerSecond[2] = {0.0, 0.0};
  double cpu = 0.0;
  for (const bool onThread : {false, true}) {
    view.setDrawOnThread(onThread);
    settle();
    ticks = 0;
    frames = 0;
    view.play();
    timer.start();
    cpu = cpuSeconds();
    waitFor([] { return false; }, 5.0);
    view.stop();
    const double seconds = msSince(timer) / 1000.0;
    ticksPerSecond[onThread] = ticks / seconds;
    std::printf("play%s: %.0f ticks a second, %.1f frames a second, CPU %.2f cores\n",
                onThread ? "" : " (frames on the main thread)", ticks / seconds, frames / seconds,
                (cpuSeconds() - cpu) / seconds);
    settle();
  }
  std::printf("play: ticks a second, frames on the view's thread / on the main thread: %.3f\n",
              ticksPerSecond[1] / ticksPerSecond[0]);
  // Stopped, with nothing asked of the window: the event loop sleeps.
  timer.start();
  cpu = cpuSeconds();
  QTest::qWait(3000);
  std::printf("stopped: CPU %.3f cores over %.1f s\n", (cpuSeconds() - cpu) / (msSince(timer) / 1000.0),
              msSince(timer) / 1000.0);
  if (!shot.isEmpty()) window.grab().save(shot);
  return 0;
}
