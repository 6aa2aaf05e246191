// A frame with the node looks beside the plain frame, in one run:
// milliseconds a frame into an off-screen framebuffer of 1280 by 720 (EGL
// surfaceless, Mesa's llvmpipe here), each read back as RGB, as a
// recording makes it.
//
// The network: 100,000 nodes (each with a label of its own in the node
// table, in 50 groups) and a day's window holding 100,000 active edges.
//
//   plain    paintNetwork at the defaults
//   recency  sizes by activity, colours by recency, 20 labels, a title and
//            the legend (the node looks worked out once, paintNetwork, then
//            paintOverlayOnRgb, as the recorder's renderFrame does)
//   group    the same with colours by group
//   unsized  recency without the sizes (fixed points)
//
// Goal: each ≤ 1.3 × plain. Counters: the medians in milliseconds and
// each over plain, from the same iterations (drawn in turn).
//
// Run with no display: env -u DISPLAY bench/view/dynnet_looks_frame_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "FrameSupport.h"
#include "model/DynamicNetwork.h"
#include <QGuiApplication>
#include <string>

#include "view/NetworkOverlay.h"
#include "view/NetworkPainter.h"
#include "view/NodeLooks.h"
#include "view/OffscreenContext.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr double kStart = 1200000000.0;
constexpr double kWindow = 86400.0;

std::unique_ptr<DynamicNetwork> makeModel(int nodes, int edges) {
  auto model = bench::windowedModel(nodes, edges, kStart, kWindow);
  NodeTable table;
  for (int i = 0; i < nodes; ++i) {
    table.setLabel(i, "person" + std::to_string(i));
    table.setGroup(i, "group" + std::to_string(i % 50));
  }
  model->setNodeTable(std::move(table));
  return model;
}

void LooksVsPlain(benchmark::State& state) {
  OffscreenContext& c = bench::offscreenContext(kWidth, kHeight);
  c.makeCurrent();
  static std::unique_ptr<DynamicNetwork> net;
  if (!net) {
    net = makeModel(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  }
  NetworkPaintSettings plain;
  NetworkPaintSettings recency = plain;
  recency.nodeSize = NodeSizeRule::Activity;
  recency.nodeColor = NodeColorRule::Recency;
  recency.labels = 20;
  recency.title = "A hundred thousand people";
  NetworkPaintSettings group = recency;
  group.nodeColor = NodeColorRule::Group;
  // Colours, labels and legend without sizes: what the larger round
  // points cost to fill apart.
  NetworkPaintSettings unsized = recency;
  unsized.nodeSize = NodeSizeRule::Fixed;
  std::vector<uint8_t> rgb;
  std::vector<double> plainTimes, recencyTimes, groupTimes, unsizedTimes;
  auto timed = [&](const NetworkPaintSettings& settings, std::vector<double>& into) {
    const auto start = std::chrono::steady_clock::now();
    const NodeLooks* looks = frameNodeLooks(net.get(), settings);
    paintNetwork(net.get(), settings, looks);
    c.readPixelsRgb(rgb);
    paintOverlayOnRgb(rgb.data(), kWidth, kHeight, net.get(), settings, looks);
    benchmark::DoNotOptimize(rgb.data());
    into.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  };
  for (auto _ : state) {
    timed(plain, plainTimes);
    timed(recency, recencyTimes);
    timed(group, groupTimes);
    timed(unsized, unsizedTimes);
  }
  state.counters["plain_ms"] = bench::median(plainTimes);
  state.counters["recency_ms"] = bench::median(recencyTimes);
  state.counters["group_ms"] = bench::median(groupTimes);
  state.counters["recency_vs_plain"] = bench::median(recencyTimes) / bench::median(plainTimes);
  state.counters["group_vs_plain"] = bench::median(groupTimes) / bench::median(plainTimes);
  state.counters["unsized_vs_plain"] = bench::median(unsizedTimes) / bench::median(plainTimes);
}

}  // namespace

BENCHMARK(LooksVsPlain)->ArgNames({"nodes", "edges"})->Args({100000, 100000})->Iterations(40)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);  // the fonts of the labels
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
