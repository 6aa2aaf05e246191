// dynnet_playback_bench DATASET [--seconds S] [--rate R] [--size WxH]
//
// Plays a data set in a shown view through the view's own clock, as the
// program does, and reports side by side:
//
//   ticks/s     ticks of the clock per second while playing;
//   rules' t/s  what the rules give: one tick, then animationRate, then the
//               next, so 1 / (tick work + rate), with the tick work timed
//               on a second model loaded from the same file (setTime to
//               time + 0.1, as a tick's step);
//   frames/s    frames the view drew per second (paint events), and the
//               screen's refresh rate that caps them;
//   ms/repaint  the mean time of one repaint of the window (the view's
//               paintGL, the window composed and flushed), and repaint% the
//               share of the wall time spent so: time in which no tick can
//               run, as everything runs on the main thread;
//               (paintGL alone, without the composition, is given too);
//   free ratio  ticks/s over the time not spent repainting, against the
//               rules' rate: how close the clock keeps to its rule where
//               the main thread is free for it;
//   CPU         process CPU time (user + system, getrusage) over wall time:
//               cores busy, the rendering threads of a software OpenGL
//               included.
//
// The frame skip is set to the largest int, so that the clock's counter
// never jumps back and counts every tick: ticks are counted on it alike in
// every build of the view, with or without a signal per tick. Every tick
// is then a 0.1 s step (10 or 11 layout steps), as three ticks in four are
// with the default frame skip.
//
// Run under a display: xvfb-run -a -s "-screen 0 1280x1024x24"
//   bench/view/dynnet_playback_bench /work/shared/data/uci-messages.tsv
// --hidden plays with the window never shown: no repaints at all.

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <sys/resource.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "BenchSupport.h"
#include "model/DynamicNetwork.h"
#include "view/DynamicNetworkOpenGLView.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Loads with standard error sent to the null device: the dump is of no
// interest here.
void loadQuietly(DynamicNetwork& model, const std::string& path) {
  const bench::QuietStandardError quiet;
  model.setPath(path);
}

// Times the repaints of the window (the view's paintGL and the window
// composed and flushed), which happen in the window's update requests.
class TimedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (event->type() != QEvent::UpdateRequest) return QApplication::notify(receiver, event);
    const Clock::time_point start = Clock::now();
    const bool done = QApplication::notify(receiver, event);
    repaintSeconds += seconds(Clock::now() - start);
    return done;
  }
  double repaintSeconds = 0.0;
};

// The view with its paintGL timed: the drawing alone, without the window's
// composition and flush.
class TimedView : public DynamicNetworkOpenGLView {
 public:
  using DynamicNetworkOpenGLView::DynamicNetworkOpenGLView;
  double paintSeconds = 0.0;

 protected:
  void paintGL() override {
    const Clock::time_point start = Clock::now();
    DynamicNetworkOpenGLView::paintGL();
    paintSeconds += seconds(Clock::now() - start);
  }
};

class PaintCount : public QObject {
 public:
  explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
  long count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// Seconds of one tick's work: the mean of setTime(time + 0.1) over `ticks`
// steps on a model of its own.
double tickWork(const std::string& path, int ticks) {
  DynamicNetwork model;
  loadQuietly(model, path);
  for (int i = 0; i < 20; ++i) model.setTime(model.time() + 0.1);  // warm
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < ticks; ++i) model.setTime(model.time() + 0.1);
  return seconds(Clock::now() - start) / ticks;
}

void usage(const char* program) {
  std::fprintf(stderr, "usage: %s DATASET [--seconds S] [--rate R] [--size WxH]\n", program);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) usage(argv[0]);
  const std::string path = argv[1];
  double playSeconds = 5.0;
  float rate = 0.0003f;
  int width = 1000, height = 700;
  bool hidden = false;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      playSeconds = std::strtod(argv[++i], nullptr);
    } else if (arg == "--rate" && i + 1 < argc) {
      rate = std::strtof(argv[++i], nullptr);
    } else if (arg == "--hidden") {
      hidden = true;
    } else if (arg == "--size" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) usage(argv[0]);
    } else {
      usage(argv[0]);
    }
  }

  DynamicNetworkOpenGLView::setDefaultSurfaceFormat();
  TimedApplication app(argc, argv);
  DynamicNetwork model;
  const Clock::time_point loadStart = Clock::now();
  loadQuietly(model, path);
  const double loadSeconds = seconds(Clock::now() - loadStart);
  if (model.nodeCount() == 0) {
    std::fprintf(stderr, "%s: no data set read\n", path.c_str());
    return 1;
  }

  QWidget window;
  window.resize(width, height);
  auto* view = new TimedView(&window);
  view->setGeometry(0, 0, width, height);
  view->setModel(&model);
  view->setAnimationRate(rate);
  view->setModelFrameSkip(INT_MAX);
  if (!hidden) window.show();
  if (!hidden && !QTest::qWaitForWindowExposed(&window)) {
    std::fprintf(stderr, "the window was never shown\n");
    return 1;
  }
  QTest::qWait(300);
  const double refresh = window.screen() ? window.screen()->refreshRate() : 0.0;

  PaintCount paints(view);
  const int32_t ticksBefore = animationTickCounter();
  const double cpuBefore = cpuSeconds();
  const Clock::time_point start = Clock::now();
  const long paintsBefore = paints.count;
  app.repaintSeconds = 0.0;
  view->paintSeconds = 0.0;
  view->play();
  while (seconds(Clock::now() - start) < playSeconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  const double wall = seconds(Clock::now() - start);
  const double cpu = cpuSeconds() - cpuBefore;
  const long ticks = static_cast<long>(animationTickCounter()) - ticksBefore;
  const long frames = paints.count - paintsBefore;
  const double repaint = app.repaintSeconds;
  const double paintGL = view->paintSeconds;
  view->stop();
  QTest::qWait(50);

  const double work = tickWork(path, ticks > 2000 ? 2000 : (ticks > 20 ? static_cast<int>(ticks) : 20));
  const double rules = 1.0 / (work + static_cast<double>(rate));
  std::printf("data set      %s: %d nodes, %d edges, loaded in %.2f s\n", path.c_str(),
              model.nodeCount(), model.edgeCount(), loadSeconds);
  std::printf("view          %dx%d, screen refresh %.1f Hz, %u cores on the machine\n", width,
              height, refresh, std::thread::hardware_concurrency());
  std::printf("rate          %g s; tick work %.3f ms; paintGL %.2f ms a frame\n",
              static_cast<double>(rate), work * 1e3, frames > 0 ? paintGL / frames * 1e3 : 0.0);
  std::printf("%-10s %-11s %-7s %-9s %-11s %-9s %-11s %-6s\n", "ticks/s", "rules' t/s", "ratio",
              "frames/s", "ms/repaint", "repaint%", "free ratio", "CPU");
  std::printf("%-10.1f %-11.1f %-7.3f %-9.1f %-11.2f %-9.1f %-11.3f %-6.2f\n", ticks / wall, rules,
              ticks / wall / rules, frames / wall, frames > 0 ? repaint / frames * 1e3 : 0.0,
              100.0 * repaint / wall, ticks / (wall - repaint) / rules, cpu / wall);
  return 0;
}
