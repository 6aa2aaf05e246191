// dynnet_name_pause_bench [Google Benchmark flags]
//
// How long the window's event loop is held by what a user does with the
// names of a data set whose names are unusual: each data set is made here,
// in a temporary directory, loaded into a shown MainWindow, and then, as a
// user would, the "Find node" field is clicked (its names taken), five
// letters are typed into it (the completion list opens), the first row of
// the list is chosen, a node is selected as a click selects it, and the
// name label's tooltip is shown. Each step is timed from the call that
// starts it until the event loop has nothing left to do for it.
//
// Data sets (the benchmark's argument):
//   plain     three short names, for comparison;
//   huge      one name of 50 MB beside two short ones;
//   million   a million distinct names;
//   controls  one name of 10 MB of control bytes beside two short ones.
//
// Counters: focus_ms, longest_key_ms, choose_ms, select_ms, tooltip_ms,
// each the time of its step (the event loop run until idle after it);
// list_in_ms, from the last key to the completion list open (for many
// names, sorted on a thread of their own meanwhile); and longest_gap_ms,
// the longest gap between two firings of a 1 ms timer over all the steps:
// the longest the event loop was held; frame_ms, one repaint of the view
// alone, which selecting a node includes (for a million nodes drawn by
// Mesa's software renderer, most of select_ms and choose_ms).
//
// Run under a display: xvfb-run -a -s "-screen 0 1280x1024x24"
//   bench/app/dynnet_name_pause_bench [--shot=DIR]
// (--shot=DIR saves a screenshot of the list and one of the selection for
// each data set there, to look at.)

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>
#include <string>

#include "app/DynamicNetworkController.h"
#include "app/MainWindow.h"
#include "app/NodeFinder.h"
#include "view/DynamicNetworkOpenGLView.h"

namespace {

enum class Names { Plain, Huge, Million, Controls };

// The data set's text, and the five letters typed to find its first name.
std::string dataSetText(Names kind, std::string& typed) {
  std::string text;
  switch (kind) {
    case Names::Plain:
      typed = "alpha";
      text = "2001-03-04 10:00:00\talpha\tbeta\n2001-03-04 11:00:00\tbeta\tgamma\n";
      break;
    case Names::Huge:
      typed = "zedxx";
      text = "2001-03-04 10:00:00\tZed" + std::string(size_t{50} << 20, 'x') +
             "\tbeta\n2001-03-04 11:00:00\tbeta\tgamma\n";
      break;
    case Names::Controls: {
      typed = "gamma";
      std::string controls;
      controls.reserve(size_t{10} << 20);
      for (size_t i = 0; i < (size_t{10} << 20); ++i) controls += static_cast<char>(1 + i % 8);
      text = "2001-03-04 10:00:00\t" + controls + "\tbeta\n2001-03-04 11:00:00\tbeta\tgamma\n";
      break;
    }
    case Names::Million: {
      typed = "n9999";
      text.reserve(size_t{40} << 20);
      char line[96];
      for (int i = 0; i < 500000; ++i) {
        std::snprintf(line, sizeof line, "2001-03-04 %02d:%02d:%02d\tn%d\tn%d\n", i / 3600 % 24, i / 60 % 60, i % 60,
                      2 * i, 2 * i + 1);
        text += line;
      }
      break;
    }
  }
  return text;
}

// Runs `step`, then the event loop until it is idle; gives the milliseconds.
template <typename Step>
double timed(Step&& step) {
  QElapsedTimer clock;
  clock.start();
  step();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Standard error to /dev/null for the life of the object (no dump).
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int fd = open("/dev/null", O_WRONLY);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }

 private:
  int saved_ = -1;
};

// --shot=DIR: screenshots of the list and of the selection go there.
std::string shotDirectory;

void BM_NamePause(benchmark::State& state, Names kind, const std::string& setName) {
  QTemporaryDir dir;
  std::string typed;
  const std::string path = dir.filePath("names.tsv").toStdString();
  std::ofstream(path, std::ios::binary) << dataSetText(kind, typed);
  double focus = 0, longestKey = 0, arrive = 0, choose = 0, select = 0, frame = 0, tooltip = 0, gap = 0;
  for (auto _ : state) {
    const QuietStderr quiet;
    MainWindow window;
    window.resize(1024, 768);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) state.SkipWithError("no window");
    QEventLoop loaded;
    QObject::connect(window.controller(), &DynamicNetworkController::loadEnded, &loaded, &QEventLoop::quit);
    window.enterDataSet(QString::fromStdString(path));
    loaded.exec();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) state.SkipWithError("the window is not active");
    QTest::qWait(200);  // the first frames

    // A 1 ms timer notes the longest gap between two of its firings over
    // all the steps: how long the event loop was held at most.
    QElapsedTimer clock;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    qint64 last = 0;
    qint64 longestGap = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      longestGap = std::max(longestGap, now - last);
      last = now;
    });
    clock.start();
    probe.start();
    QLineEdit* find = window.findChild<QLineEdit*>(QStringLiteral("findNode"));
    focus = std::max(focus, timed([&] { QTest::mouseClick(find, Qt::LeftButton); }));
    for (const char letter : typed) {
      longestKey = std::max(longestKey, timed([&] { QTest::keyClick(find, letter); }));
    }
    QAbstractItemView* popup = find->completer()->popup();
    // Many names are sorted on a thread of their own: the list opens when
    // they are in, the window live meanwhile (the probe sees it).
    arrive = std::max(arrive, timed([&] { (void)QTest::qWaitFor([&] { return popup->isVisible(); }, 20000); }));
    if (!popup->isVisible()) state.SkipWithError("the completion list did not open");
    if (!shotDirectory.empty()) {
      // The window and the list as a user sees them, for looking at.
      window.screen()->grabWindow(0).save(QString::fromStdString(shotDirectory + "/names-" + setName + "-list.png"));
    }
    bool chosen = false;
    QObject::connect(window.nodeFinder(), &NodeFinder::nodeChosen, [&] { chosen = true; });
    choose = std::max(choose, timed([&] {
                        QTest::keyClick(popup, Qt::Key_Down);
                        QTest::keyClick(popup, Qt::Key_Return);
                      }));
    select = std::max(select, timed([&] { window.view()->selectNode(0); }));
    // What any frame of the data set costs, for comparison: selecting
    // redraws.
    frame = std::max(frame, timed([&] { window.view()->repaint(); }));
    QLabel* label = window.view()->selectedEmployee();
    tooltip = std::max(tooltip, timed([&] {
                         QToolTip::showText(label->mapToGlobal(QPoint(5, 5)), label->toolTip(), label);
                       }));
    if (!shotDirectory.empty()) {
      QTest::qWait(300);
      window.screen()->grabWindow(0).save(QString::fromStdString(shotDirectory + "/names-" + setName + "-selected.png"));
    }
    QToolTip::hideText();
    QCoreApplication::processEvents();
    probe.stop();
    gap = std::max(gap, static_cast<double>(std::max(longestGap, clock.nsecsElapsed() - last)) / 1e6);
    if (!chosen) state.SkipWithError("no name was chosen from the list");
  }
  state.counters["focus_ms"] = focus;
  state.counters["longest_key_ms"] = longestKey;
  state.counters["choose_ms"] = choose;
  state.counters["select_ms"] = select;
  state.counters["tooltip_ms"] = tooltip;
  state.counters["list_in_ms"] = arrive;
  state.counters["frame_ms"] = frame;
  state.counters["longest_gap_ms"] = gap;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--shot=", 7) == 0) {
      shotDirectory = argv[i] + 7;
    } else {
      rest.push_back(argv[i]);
    }
  }
  argc = static_cast<int>(rest.size());
  argv = rest.data();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  const struct {
    const char* name;
    Names kind;
  } sets[] = {{"plain", Names::Plain}, {"huge", Names::Huge}, {"million", Names::Million}, {"controls", Names::Controls}};
  for (const auto& set : sets) {
    benchmark::RegisterBenchmark((std::string("BM_NamePause/") + set.name).c_str(), BM_NamePause, set.kind,
                                 std::string(set.name))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
