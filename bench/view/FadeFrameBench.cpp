// A frame with fading lines beside the same frame without, in one run:
// milliseconds a frame into an off-screen framebuffer of 1280 by 720 (EGL
// surfaceless, Mesa's llvmpipe here), each read back as RGB.
//
// The network: 100,000 nodes and a time window holding 100,000 active
// edges whose times are spread evenly over it, so that their ages run from
// 0 to nearly the window's length. The line colour is a light one with
// alpha 0.5 (fading needs an alpha to take from).
//
//   plain   paintNetwork with fading off: the lines in the line colour
//   fade    paintNetwork with fading on: each line's alpha times 1 - age / D,
//           blended
//
// Goal: fade ≤ 1.2 × plain. Counters: the medians in milliseconds and
// fade_vs_plain, from the same iterations (the two drawn in turn, so that
// the machine's load weighs on both alike).
//
// Run with no display: env -u DISPLAY bench/view/dynnet_fade_frame_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "FrameSupport.h"
#include "model/DynamicNetwork.h"
#include "view/NetworkPainter.h"
#include "view/OffscreenContext.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr double kStart = 1200000000.0;
constexpr double kWindow = 86400.0;

void FadeVsPlain(benchmark::State& state) {
  OffscreenContext& c = bench::offscreenContext(kWidth, kHeight);
  c.makeCurrent();
  static std::unique_ptr<DynamicNetwork> net;
  if (!net) {
    net = bench::windowedModel(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                               kStart, kWindow);
  }
  NetworkPaintSettings plain;
  plain.lineColor = QColor::fromRgbF(0.9f, 0.9f, 0.6f, 0.5f);
  NetworkPaintSettings fading = plain;
  fading.fadeEdges = true;
  std::vector<uint8_t> rgb;
  std::vector<double> plainTimes, fadeTimes;
  auto timed = [&](const NetworkPaintSettings& settings, std::vector<double>& into) {
    const auto start = std::chrono::steady_clock::now();
    paintNetwork(net.get(), settings);
    c.readPixelsRgb(rgb);
    benchmark::DoNotOptimize(rgb.data());
    into.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  };
  for (auto _ : state) {
    timed(plain, plainTimes);
    timed(fading, fadeTimes);
  }
  state.counters["plain_ms"] = bench::median(plainTimes);
  state.counters["fade_ms"] = bench::median(fadeTimes);
  state.counters["fade_vs_plain"] = bench::median(fadeTimes) / bench::median(plainTimes);
  state.counters["active_edges"] = static_cast<double>(net->activeEdgeRange().size());
}

}  // namespace

BENCHMARK(FadeVsPlain)->ArgNames({"nodes", "edges"})->Args({100000, 100000})->Iterations(40)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
