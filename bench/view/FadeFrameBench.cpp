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

#include "model/DynamicNetwork.h"
#include "view/NetworkPainter.h"
#include "view/OffscreenContext.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr double kStart = 1200000000.0;
constexpr double kWindow = 86400.0;

OffscreenContext& context() {
  static OffscreenContext* made = [] {
    auto* c = new OffscreenContext(kWidth, kHeight);
    if (!c->isValid()) std::fprintf(stderr, "%s\n", c->error().c_str());
    return c;
  }();
  return *made;
}

std::unique_ptr<DynamicNetwork> makeModel(int nodes, int edges) {
  auto model = std::make_unique<DynamicNetwork>();
  uint64_t state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  };
  for (int i = 0; i < nodes; ++i) model->addEdgeFrom(i, i, kStart - 2.0 * kWindow);
  for (int i = 0; i < edges; ++i) {
    const auto source = static_cast<int32_t>(next() % static_cast<uint32_t>(nodes));
    const auto target = static_cast<int32_t>(next() % static_cast<uint32_t>(nodes));
    model->addEdgeFrom(source, target, kStart - kWindow + kWindow * (i + 1) / edges);
  }
  srandom(7);
  model->update();
  model->setTimeWindow(kWindow);
  model->setTime(kStart);
  return model;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void FadeVsPlain(benchmark::State& state) {
  OffscreenContext& c = context();
  c.makeCurrent();
  static std::unique_ptr<DynamicNetwork> net;
  if (!net) {
    net = makeModel(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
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
  state.counters["plain_ms"] = median(plainTimes);
  state.counters["fade_ms"] = median(fadeTimes);
  state.counters["fade_vs_plain"] = median(fadeTimes) / median(plainTimes);
  state.counters["active_edges"] = static_cast<double>(net->activeEdgeRange().size());
}

}  // namespace

BENCHMARK(FadeVsPlain)->ArgNames({"nodes", "edges"})->Args({100000, 100000})->Iterations(40)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
