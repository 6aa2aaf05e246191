// dynnet_playback_bench DATASET [--seconds S] [--rate R] [--size WxH] [--hidden]
//                               [--drawing main|thread]
//
// Plays a data set in a shown view through the view's own clock, as the
// program does, once with the frames drawn on the main thread (paintGL in
// each repaint) and once with them drawn on the view's own thread (the
// default of the view), one after the other in one run, each from the data
// set loaded afresh, and reports for each, side by side (--drawing plays
// only the one):
//
//   ticks/s     ticks of the clock per second while playing;
//   rules' t/s  what the rules give: one tick, then animationRate, then the
//               next, so 1 / (tick work + rate), with the tick work timed
//               on a second model loaded from the same file (setTime to
//               time + 0.1, as a tick's step);
//   frames/s    frames the view drew per second (frameDrawn: on the
//               thread, frames handed over; a frame dropped while the
//               thread is behind is not counted), and the screen's refresh
//               rate that caps them;
//   ms/repaint  the mean time the main thread spends in one repaint of the
//               view (on the main thread: paintGL, the label and the swap;
//               on the thread: planning the frame and handing it over), and
//               repaint% the share of the wall time spent so: time in which
//               no tick can run; (paintGL alone is given too, on the main
//               thread);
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
#include <vector>
#include <algorithm>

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

// The view with its paintGL timed: the drawing alone, without the label and
// the swap. Where the frames are drawn is set for it (a class derived from
// the view draws on the main thread unless told).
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
  std::fprintf(stderr,
               "usage: %s DATASET [--seconds S] [--rate R] [--size WxH] [--hidden] "
               "[--drawing main|thread]\n",
               program);
  std::exit(2);
}

struct Played {
  double wall = 0.0, cpu = 0.0, repaint = 0.0, paintGL = 0.0;
  long ticks = 0, frames = 0;
  double refresh = 0.0;
  bool shown = true;
};

// Plays the data set at `path`, loaded afresh (so that every run starts
// from the same time and places), for `playSeconds` in a window of its own,
// its frames drawn on the view's thread or not.
Played play(TimedApplication& app, const std::string& path, bool onThread, int width, int height,
            float rate, double playSeconds, bool hidden) {
  Played played;
  DynamicNetwork model;
  loadQuietly(model, path);
  QWidget window;
  window.resize(width, height);
  auto* view = new TimedView(&window);
  view->setDrawOnThread(onThread);
  view->setGeometry(0, 0, width, height);
  view->setModel(&model);
  view->setAnimationRate(rate);
  view->setModelFrameSkip(INT_MAX);
  if (!hidden) window.show();
  if (!hidden && !QTest::qWaitForWindowExposed(&window)) {
    played.shown = false;
    return played;
  }
  QTest::qWait(300);
  played.refresh = window.screen() ? window.screen()->refreshRate() : 0.0;

  long frames = 0;
  QObject::connect(view, &DynamicNetworkOpenGLView::frameDrawn, [&frames] { ++frames; });
  const int32_t ticksBefore = animationTickCounter();
  const double cpuBefore = cpuSeconds();
  const Clock::time_point start = Clock::now();
  app.repaintSeconds = 0.0;
  view->paintSeconds = 0.0;
  view->play();
  while (seconds(Clock::now() - start) < playSeconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  played.wall = seconds(Clock::now() - start);
  played.cpu = cpuSeconds() - cpuBefore;
  played.ticks = static_cast<long>(animationTickCounter()) - ticksBefore;
  played.frames = frames;
  played.repaint = app.repaintSeconds;
  played.paintGL = view->paintSeconds;
  view->stop();
  QTest::qWait(50);
  return played;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) usage(argv[0]);
  const std::string path = argv[1];
  double playSeconds = 5.0;
  float rate = 0.0003f;
  int width = 1000, height = 700;
  bool hidden = false;
  std::string drawing = "both";
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      playSeconds = std::strtod(argv[++i], nullptr);
    } else if (arg == "--rate" && i + 1 < argc) {
      rate = std::strtof(argv[++i], nullptr);
    } else if (arg == "--hidden") {
      hidden = true;
    } else if (arg == "--drawing" && i + 1 < argc) {
      drawing = argv[++i];
      if (drawing != "main" && drawing != "thread") usage(argv[0]);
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

  struct Mode {
    const char* name;
    bool onThread;
  };
  std::vector<Mode> modes;
  if (drawing != "thread") modes.push_back({"main", false});
  if (drawing != "main") modes.push_back({"thread", true});
  std::vector<Played> runs;
  for (const Mode& mode : modes) {
    runs.push_back(play(app, path, mode.onThread, width, height, rate, playSeconds, hidden));
    if (!runs.back().shown) {
      std::fprintf(stderr, "the window was never shown\n");
      return 1;
    }
  }

  long mostTicks = 0;
  for (const Played& run : runs) mostTicks = std::max(mostTicks, run.ticks);
  const double work =
      tickWork(path, mostTicks > 2000 ? 2000 : (mostTicks > 20 ? static_cast<int>(mostTicks) : 20));
  const double rules = 1.0 / (work + static_cast<double>(rate));
  std::printf("data set      %s: %d nodes, %d edges, loaded in %.2f s\n", path.c_str(),
              model.nodeCount(), model.edgeCount(), loadSeconds);
  std::printf("view          %dx%d%s, screen refresh %.1f Hz, %u cores on the machine\n", width,
              height, hidden ? " (never shown)" : "", runs.front().refresh,
              std::thread::hardware_concurrency());
  std::printf("rate          %g s; tick work %.3f ms\n", static_cast<double>(rate), work * 1e3);
  std::printf("%-8s %-10s %-11s %-7s %-9s %-11s %-9s %-11s %-6s %-10s\n", "drawing", "ticks/s",
              "rules' t/s", "ratio", "frames/s", "ms/repaint", "repaint%", "free ratio", "CPU",
              "ms/paintGL");
  for (size_t i = 0; i < runs.size(); ++i) {
    const Played& r = runs[i];
    const double ticksPerSecond = static_cast<double>(r.ticks) / r.wall;
    char paintGL[32] = "-";
    if (r.frames > 0 && r.paintGL > 0.0) {
      std::snprintf(paintGL, sizeof paintGL, "%.2f", r.paintGL / static_cast<double>(r.frames) * 1e3);
    }
    std::printf("%-8s %-10.1f %-11.1f %-7.3f %-9.1f %-11.2f %-9.1f %-11.3f %-6.2f %-10s\n",
                modes[i].name, ticksPerSecond, rules, ticksPerSecond / rules,
                static_cast<double>(r.frames) / r.wall,
                r.frames > 0 ? r.repaint / static_cast<double>(r.frames) * 1e3 : 0.0,
                100.0 * r.repaint / r.wall,
                static_cast<double>(r.ticks) / (r.wall - r.repaint) / rules, r.cpu / r.wall,
                paintGL);
  }
  if (runs.size() == 2) {
    std::printf("thread / main: ticks/s %.3f, CPU %.3f\n",
                (static_cast<double>(runs[1].ticks) / runs[1].wall) /
                    (static_cast<double>(runs[0].ticks) / runs[0].wall),
                (runs[1].cpu / runs[1].wall) / (runs[0].cpu / runs[0].wall));
  }
  return 0;
}
