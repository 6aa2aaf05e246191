// dynnet_load_pause_bench [--dataset=PATH] [Google Benchmark flags]
//
// How long the window's event loop stops answering while a big data set
// loads, as a user meets it: a MainWindow is made and shown, its first frame
// awaited, then the data set's path is entered in the data set field. While
// the load runs a 1 ms timer notes the longest gap between two of its
// firings, until the controller says the load ended (installed, with the
// window's handling of that signal); it goes on a moment longer, for the
// first repaint of the new data set, counted apart.
//
// Counters:
//   longest_pause_ms  the longest gap between two firings of the probe,
//                     from entering the path to the load-ended signal;
//   load_s            from entering the path to the load-ended signal;
//   install_ms        the main thread's step that ends the load: the gap
//                     from the probe's last firing to the load-ended signal,
//                     which holds the queued signal of the finished load,
//                     installLoaded, the panel and the window's own handling
//                     of the signal (the timeline, the readout);
//   after_end_ms      the longest gap in the half second after that signal:
//                     the first repaint of the new data set, which costs
//                     what every frame of it costs;
//   first_frame_ms    MainWindow construction to the view's first frame.
//
// BM_LoadPause/discarded runs with standard error on /dev/null (no dump);
// BM_LoadPause/dumped sends it to a real file, so the dump is written.
// The default data set is /work/bigdata/m1g.tsv when it exists (1.07 GiB,
// 26.2 M records, 832 k names); the benchmark is skipped without one.
//
// Run under a display: xvfb-run -a -s "-screen 0 1280x1024x24"
//   bench/app/dynnet_load_pause_bench --dataset=/work/bigdata/m1g.tsv

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/DynamicNetworkController.h"
#include "app/MainWindow.h"
#include "view/DynamicNetworkOpenGLView.h"

namespace {

std::string datasetPath;

struct Run {
  double firstFrameMs = 0.0;
  double longestPauseMs = 0.0;
  double loadSeconds = 0.0;
  double endGapMs = 0.0;
  double afterEndMs = 0.0;
  bool ended = false;
};

// Standard error pointed at `path` for the life of the object, then back.
class StderrTo {
 public:
  explicit StderrTo(const char* path) {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~StderrTo() {
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }

 private:
  int saved_ = -1;
};

Run loadOnce(const std::string& path) {
  Run run;
  QElapsedTimer made;
  made.start();
  MainWindow window;
  window.resize(1024, 768);
  bool drawn = false;
  QEventLoop waitFrame;
  QObject::connect(window.view(), &DynamicNetworkOpenGLView::frameDrawn, &waitFrame, [&] {
    if (!drawn) {
      drawn = true;
      run.firstFrameMs = static_cast<double>(made.nsecsElapsed()) / 1e6;
      waitFrame.quit();
    }
  });
  window.show();
  if (!drawn) waitFrame.exec();

  QElapsedTimer clock;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  probe.setInterval(1);
  qint64 last = 0;
  qint64 longest = 0;
  qint64 longestAfter = 0;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    if (run.ended) {
      longestAfter = std::max(longestAfter, now - last);
    } else {
      longest = std::max(longest, now - last);
    }
    last = now;
  });

  QEventLoop loop;
  QObject::connect(window.controller(), &DynamicNetworkController::loadEnded, &loop, [&] {
    const qint64 now = clock.nsecsElapsed();
    run.ended = true;
    run.loadSeconds = static_cast<double>(now) / 1e9;
    run.endGapMs = static_cast<double>(now - last) / 1e6;
    longest = std::max(longest, now - last);
    // A moment more, for the repaint and anything the window queued.
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
  });
  QObject::connect(window.controller(), &DynamicNetworkController::loadCancelled, &loop, &QEventLoop::quit);

  clock.start();
  probe.start();
  window.enterDataSet(QString::fromStdString(path));
  loop.exec();
  probe.stop();
  // The gap still open when the probe stopped counts too.
  longestAfter = std::max(longestAfter, clock.nsecsElapsed() - last);
  run.longestPauseMs = static_cast<double>(longest) / 1e6;
  run.afterEndMs = static_cast<double>(longestAfter) / 1e6;
  return run;
}

void BM_LoadPause(benchmark::State& state, bool dumped) {
  if (datasetPath.empty() || access(datasetPath.c_str(), R_OK) != 0) {
    state.SkipWithError("no data set: give --dataset=PATH (default /work/bigdata/m1g.tsv)");
    return;
  }
  const std::string dumpPath = std::string(P_tmpdir) + "/dynnet_load_pause_dump." + std::to_string(getpid());
  Run total;
  int runs = 0;
  for (auto _ : state) {
    Run run;
    if (dumped) {
      const StderrTo redirect(dumpPath.c_str());
      run = loadOnce(datasetPath);
    } else {
      const StderrTo redirect("/dev/null");
      run = loadOnce(datasetPath);
    }
    if (!run.ended) {
      state.SkipWithError("the load was cancelled");
      break;
    }
    total.firstFrameMs = std::max(total.firstFrameMs, run.firstFrameMs);
    total.longestPauseMs = std::max(total.longestPauseMs, run.longestPauseMs);
    total.loadSeconds += run.loadSeconds;
    total.endGapMs = std::max(total.endGapMs, run.endGapMs);
    total.afterEndMs = std::max(total.afterEndMs, run.afterEndMs);
    ++runs;
  }
  if (dumped) unlink(dumpPath.c_str());
  if (runs == 0) return;
  // Pauses are the worst seen over the runs; the load time is the mean.
  state.counters["longest_pause_ms"] = total.longestPauseMs;
  state.counters["install_ms"] = total.endGapMs;
  state.counters["after_end_ms"] = total.afterEndMs;
  state.counters["first_frame_ms"] = total.firstFrameMs;
  state.counters["load_s"] = total.loadSeconds / runs;
}

}  // namespace

int main(int argc, char** argv) {
  const char* fallback = "/work/bigdata/m1g.tsv";
  if (access(fallback, R_OK) == 0) datasetPath = fallback;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    constexpr const char* kFlag = "--dataset=";
    if (std::strncmp(argv[i], kFlag, std::strlen(kFlag)) == 0) {
      datasetPath = argv[i] + std::strlen(kFlag);
    } else {
      rest.push_back(argv[i]);
    }
  }
  int restCount = static_cast<int>(rest.size());
  QApplication app(restCount, rest.data());
  benchmark::Initialize(&restCount, rest.data());
  if (datasetPath.empty()) std::printf("No data set (give --dataset=PATH): the benchmarks skip.\n");
  benchmark::RegisterBenchmark("BM_LoadPause/discarded", BM_LoadPause, false)
      ->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
  benchmark::RegisterBenchmark("BM_LoadPause/dumped", BM_LoadPause, true)
      ->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
