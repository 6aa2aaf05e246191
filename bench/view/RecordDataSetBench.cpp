// Frames a second of a recording at 1280 by 720, on real data, beside the
// frames a second of the window playing the same data:
//
//   data 0  the example, examples/office-messages.tsv (100 nodes)
//   data 1  the UCI message log, ../shared/data/uci-messages.tsv (1,899
//           nodes; --uci=PATH elsewhere), skipped when it is missing
//   data 2  100,000 nodes and 100,000 edges, made in memory: the same
//           100,000 edges at two time stamps, so every frame has them all
//           active
//
// Recording (run with DISPLAY unset): each frame as dynnet --record makes
// it, from the same functions: the clock's ticks (one time stamp a frame,
// modelFrameSkip + 2 = 4 ticks), the view's paint function into the EGL
// context, the read-back, the clock text, the sink (0 none, 1 PNG files,
// 2 .mp4). Counters, milliseconds a frame: ticks_ms, draw_ms (to glFinish),
// readback_ms, clock_ms, sink_ms (handing the frame over: the PNG encoding
// and writing, or the pipe to ffmpeg, which encodes in its own process and
// holds the pipe when it is the slower; its finishing is in the fps), and
// fps over the whole recording.
//
// Window (run under xvfb-run): the view, 1280 by 720, playing at
// animation rate 0 (as fast as it can): fps is pictures a second that
// reach paintGL (each then glFinish-ed), with the ticks between them.
//
//   env -u DISPLAY bench/view/dynnet_record_data_bench
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench/view/dynnet_record_data_bench

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/FrameSink.h"
#include "app/Recorder.h"
#include "model/DynamicNetwork.h"
#include "view/DynamicNetworkOpenGLView.h"
#include "view/NetworkPainter.h"
#include "view/OffscreenContext.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
std::string uciPath = DYNNET_SOURCE_DIR "/../shared/data/uci-messages.tsv";

// Standard error to the null device while `action` runs: the loader then
// leaves its dump of every edge out, as it does for a user who sends it
// there.
template <typename Action>
void quietly(Action&& action) {
  std::fflush(stderr);
  const int saved = dup(2);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 2);
  close(null);
  action();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
}

// Loads data set `which` into `model`; false when it cannot be had.
bool loadData(int which, DynamicNetwork& model) {
  if (which == 0 || which == 1) {
    const std::string path =
        which == 0 ? std::string(DYNNET_SOURCE_DIR "/examples/office-messages.tsv") : uciPath;
    if (!std::filesystem::exists(path)) return false;
    quietly([&] { model.setPath(path); });
    return model.loadError().empty();
  }
  constexpr int kCount = 100000;
  model.setPath("/nonexistent");  // a path, so that the clock plays
  for (const double time : {1.0e9, 1.0e9 + 1.0}) {
    for (int i = 0; i < kCount; ++i) {
      model.addEdgeFrom(i, static_cast<int32_t>((static_cast<int64_t>(i) * 7919 + 1) % kCount),
                        time);
    }
  }
  quietly([&] { model.update(); });
  model.setTime(model.minTime());
  return true;
}

const char* dataName(int which) {
  static const char* const kNames[] = {"example", "uci-messages", "100k-nodes-100k-edges"};
  return kNames[which];
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void RecordFrames(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const int sinkKind = static_cast<int>(state.range(1));
  state.SetLabel(dataName(which));
  DynamicNetwork model;
  if (!loadData(which, model)) {
    state.SkipWithError("data set missing");
    return;
  }
  TickCounter counter;
  Playback playback(counter);
  playback.setModel(&model);
  RecordingClock recordingClock(playback);
  const NetworkPaintSettings paint;
  OffscreenContext context(kWidth, kHeight);
  if (!context.isValid()) {
    state.SkipWithError(context.error().c_str());
    return;
  }

  const std::filesystem::path place =
      std::filesystem::temp_directory_path() / ("dynnet-record-bench-" + std::to_string(getpid()));
  std::filesystem::remove_all(place);
  std::filesystem::create_directories(place);
  std::unique_ptr<FrameSink> sink;
  if (sinkKind != 0) {
    FrameSinkOptions options;
    options.size = {kWidth, kHeight};
    FrameSinkOpening opening =
        openFrameSink((place / (sinkKind == 1 ? "frames" : "movie.mp4")).string(), options);
    if (!opening.sink) {
      state.SkipWithError(opening.error.c_str());
      return;
    }
    sink = std::move(opening.sink);
  }

  const int ticksPerFrame = playback.modelFrameSkip() + 2;
  std::vector<uint8_t> rgb;
  double ticks = 0, draw = 0, readBack = 0, clockText_ = 0, handOver = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto at = std::chrono::steady_clock::now();
    recordingClock.tick(ticksPerFrame, [] { return false; });
    ticks += millisecondsSince(at);
    at = std::chrono::steady_clock::now();
    context.makeCurrent();
    paintNetwork(&model, paint);
    glFinish();
    draw += millisecondsSince(at);
    at = std::chrono::steady_clock::now();
    context.readPixelsRgb(rgb);
    readBack += millisecondsSince(at);
    at = std::chrono::steady_clock::now();
    drawClockText(rgb.data(), kWidth, kHeight, clockText(model.time(), TimeZone::local()));
    clockText_ += millisecondsSince(at);
    at = std::chrono::steady_clock::now();
    if (sink && !sink->addFrame(rgb.data())) state.SkipWithError(sink->error().c_str());
    handOver += millisecondsSince(at);
  }
  if (sink && !sink->finish()) state.SkipWithError(sink->error().c_str());
  const double seconds = millisecondsSince(start) / 1000.0;
  std::filesystem::remove_all(place);

  const double frames = static_cast<double>(state.iterations());
  state.counters["ticks_ms"] = ticks / frames;
  state.counters["draw_ms"] = draw / frames;
  state.counters["readback_ms"] = readBack / frames;
  state.counters["clock_ms"] = clockText_ / frames;
  state.counters["sink_ms"] = handOver / frames;
  state.counters["fps"] = frames / seconds;
}

// The view that counts the pictures it draws, each finished before the
// next event.
class CountingView : public DynamicNetworkOpenGLView {
 public:
  void paintGL() override {
    DynamicNetworkOpenGLView::paintGL();
    glFinish();
    ++pictures;
  }
  int64_t pictures = 0;
};

void WindowFrames(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  state.SetLabel(dataName(which));
  DynamicNetwork model;
  if (!loadData(which, model)) {
    state.SkipWithError("data set missing");
    return;
  }
  CountingView view;
  view.resize(kWidth, kHeight);
  view.setModel(&model);
  view.setAnimationRate(0.0f);
  view.show();
  if (!QTest::qWaitForWindowExposed(&view)) {
    state.SkipWithError("the window was never shown");
    return;
  }
  QTest::qWait(200);
  view.play();
  QElapsedTimer elapsed;
  elapsed.start();
  const int64_t before = view.pictures;
  for (auto _ : state) {
    const int64_t seen = view.pictures;
    while (view.pictures == seen) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
  view.stop();
  QTest::qWait(50);
  state.counters["fps"] = static_cast<double>(view.pictures - before) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--uci=", 0) == 0) uciPath = argument.substr(6);
  }
  benchmark::Initialize(&argc, argv);
  const bool window = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
  if (window) {
    DynamicNetworkOpenGLView::setDefaultSurfaceFormat();
    static QApplication application(argc, argv);
    for (const int which : {0, 1, 2}) {
      benchmark::RegisterBenchmark("WindowFrames", WindowFrames)
          ->Args({which})
          ->Iterations(which == 2 ? 10 : 120)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  } else {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QPA_OFFSCREEN_NO_GLX", "1");
    static QGuiApplication application(argc, argv);
    for (const int which : {0, 1, 2}) {
      for (const int sink : {0, 1, 2}) {
        benchmark::RegisterBenchmark("RecordFrames", RecordFrames)
            ->Args({which, sink})
            ->Iterations(which == 2 ? 10 : 120)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
