// The model's tick with a time window of a length, beside the tick of the
// latest stamp's rule, in one run.
//
//   BM_TickOneStamp      N nodes, E links at one time stamp, the rule of
//                        the latest stamp (window 0): setTime(time() + 0.1)
//                        moves within the stamp, no edge changes
//   BM_TickWindow        the very same nodes and E links, but each at a
//                        time of its own, evenly spaced 0.1 s apart over
//                        a window that holds exactly these E (and more
//                        links before and after it): every tick one edge
//                        enters the window and one leaves
//   BM_TickBurstQuiet    100k nodes, a window holding 100k edges, ticks
//                        during which no edge enters or leaves
//   BM_TickBurst         the same nodes, a window of 1 s through a burst of
//                        100k edges a second: every tick 10k edges enter
//                        and 10k leave
//
//   BM_WindowVsOneStamp  BM_TickOneStamp and BM_TickWindow in turn, one of
//                        each an iteration; counters: their medians and
//                        window_vs_stamp
//   BM_BurstVsQuiet      the same for the burst: burst_vs_quiet
//
// Goals: window_vs_stamp ≤ 1.3 at N = E = 1M; burst_vs_quiet ≤ 2.
//
// Links are drawn as bench_layout's uniform generator draws them
// (mulberry32 seeded 12345, source then target as floor(r × N)); one
// self-edge per node at an early stamp makes all N nodes. As in
// bench_layout, positions are spread over 1000 × 1000 and put back
// (untimed) before each tick, so that every step of it runs whole; the
// history goes back with them. Counters: active_edges, moved_per_tick.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "BenchSupport.h"
#include "LayoutStart.h"
#include "RandomGraph.h"
#include "model/DynamicNetwork.h"

namespace {

constexpr double kSelfEdgeTime = 1100000000.0;
constexpr double kStart = 1200000000.0;  // where the ticks begin
constexpr float kWide = 1000.0f;

enum class Kind { kOneStamp, kWindow, kBurstQuiet, kBurst };

struct Graph {
  std::unique_ptr<DynamicNetwork> network;
  std::vector<Point> start;
  double startTime = 0.0;
};

Graph& graphFor(Kind kind, int64_t nodeCount, int64_t edgeCount) {
  static std::map<std::tuple<int, int64_t, int64_t>, Graph> graphs;
  const auto key = std::make_tuple(static_cast<int>(kind), nodeCount, edgeCount);
  auto found = graphs.find(key);
  if (found != graphs.end()) return found->second;
  Graph& g = graphs[key];
  const auto n = static_cast<int32_t>(nodeCount);
  bench::Mulberry32 rnd(bench::kGraphSeed);
  g.start.resize(static_cast<size_t>(n));
  for (Point& p : g.start) {
    const double x = rnd.next();
    const double y = rnd.next();
    p = Point{static_cast<float>(x) * kWide, static_cast<float>(y) * kWide};
  }
  auto link = [&] { return bench::randomLink(rnd, n); };

  bench::QuietStandardError quiet;
  g.network = std::make_unique<DynamicNetwork>();
  DynamicNetwork& net = *g.network;
  for (int32_t i = 0; i < n; ++i) net.addEdgeFrom(i, i, kSelfEdgeTime);
  const int64_t e = edgeCount;
  double window = 0.0;
  switch (kind) {
    case Kind::kOneStamp:
      for (int64_t i = 0; i < e; ++i) {
        const auto [s, t] = link();
        net.addEdgeFrom(s, t, kStart);
      }
      g.startTime = kStart;
      break;
    case Kind::kWindow: {
      // The E links at kStart - (E - 1 - i) × 0.1, so that (kStart - D,
      // kStart] holds exactly them; 4000 more after (the ticks' entering
      // edges) and as many before the window (never active).
      const double spacing = 0.1;
      window = static_cast<double>(e) * spacing;
      for (int64_t i = -4000; i < e + 4000; ++i) {
        const auto [s, t] = link();
        net.addEdgeFrom(s, t, kStart - static_cast<double>(e - 1 - i) * spacing);
      }
      g.startTime = kStart;
      break;
    }
    case Kind::kBurstQuiet:
      // E links within one second, then nothing for 10^4 s: a window of
      // 10^5 s holds them all while the ticks go on.
      for (int64_t i = 0; i < e; ++i) {
        const auto [s, t] = link();
        net.addEdgeFrom(s, t, kStart - 1.0 + static_cast<double>(i) / static_cast<double>(e));
      }
      net.addEdgeFrom(0, 1, kStart + 10000.0);
      window = 100000.0;
      g.startTime = kStart;
      break;
    case Kind::kBurst: {
      // E links a second, for 60 s; a window of 1 s: a tick of 0.1 s moves
      // E / 10 in and as many out.
      const int64_t all = e * 60;
      for (int64_t i = 0; i < all; ++i) {
        const auto [s, t] = link();
        net.addEdgeFrom(s, t, kStart - 1.0 + static_cast<double>(i) / static_cast<double>(e));
      }
      window = 1.0;
      g.startTime = kStart;
      break;
    }
  }
  net.update();
  net.setTimeWindow(window);
  bench::placeNodes(net, g.start);
  net.setTime(g.startTime);
  return g;
}

void runTicks(benchmark::State& state, Kind kind) {
  Graph& g = graphFor(kind, state.range(0), state.range(1));
  DynamicNetwork& net = *g.network;
  net.setTime(g.startTime);  // the first tick of every run from the same place
  bench::restoreLayout(*g.network, g.start);
  int64_t moved = 0;
  size_t active = 0;
  for (auto _ : state) {
    bench::restoreLayout(*g.network, g.start);
    const EdgeRange before = net.activeEdgeRange();
    const double target = net.time() + 0.1;
    const auto t0 = std::chrono::steady_clock::now();
    net.setTime(target);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    const EdgeRange after = net.activeEdgeRange();
    moved += static_cast<int64_t>(after.past - before.past);
    active += after.size();
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["active_edges"] = static_cast<double>(active) / iterations;
  state.counters["moved_per_tick"] = static_cast<double>(moved) / iterations;
  state.counters["nodes"] = static_cast<double>(net.nodeCount());
}

void BM_TickOneStamp(benchmark::State& state) { runTicks(state, Kind::kOneStamp); }
void BM_TickWindow(benchmark::State& state) { runTicks(state, Kind::kWindow); }
void BM_TickBurstQuiet(benchmark::State& state) { runTicks(state, Kind::kBurstQuiet); }
void BM_TickBurst(benchmark::State& state) { runTicks(state, Kind::kBurst); }

double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The two ticks of a pair in turn, each iteration one of each, so that the
// machine's load (other builds share it) weighs on both alike; the
// counters are their medians and the ratio.
void runPair(benchmark::State& state, Kind base, Kind other, const char* baseName,
             const char* otherName) {
  Graph& a = graphFor(base, state.range(0), state.range(1));
  Graph& b = graphFor(other, state.range(0), state.range(1));
  for (Graph* g : {&a, &b}) {
    g->network->setTime(g->startTime);
    bench::restoreLayout(*g->network, g->start);
  }
  std::vector<double> baseTimes, otherTimes;
  auto tick = [](Graph& g, std::vector<double>& into) {
    bench::restoreLayout(*g.network, g.start);
    const double target = g.network->time() + 0.1;
    const auto t0 = std::chrono::steady_clock::now();
    g.network->setTime(target);
    into.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  };
  for (auto _ : state) {
    tick(a, baseTimes);
    tick(b, otherTimes);
  }
  state.counters[std::string(baseName) + "_ms"] = median(baseTimes);
  state.counters[std::string(otherName) + "_ms"] = median(otherTimes);
  state.counters[std::string(otherName) + "_vs_" + baseName] = median(otherTimes) / median(baseTimes);
}

void BM_WindowVsOneStamp(benchmark::State& state) {
  runPair(state, Kind::kOneStamp, Kind::kWindow, "stamp", "window");
}
void BM_BurstVsQuiet(benchmark::State& state) {
  runPair(state, Kind::kBurstQuiet, Kind::kBurst, "quiet", "burst");
}

}  // namespace

#define SIZES(n, e) ArgNames({"nodes", "edges"})->Args({n, e})
#define MANUAL_MS UseManualTime()->Unit(benchmark::kMillisecond)

BENCHMARK(BM_TickOneStamp)->SIZES(1000000, 1000000)->MANUAL_MS->Iterations(21);
BENCHMARK(BM_TickWindow)->SIZES(1000000, 1000000)->MANUAL_MS->Iterations(21);
BENCHMARK(BM_TickBurstQuiet)->SIZES(100000, 100000)->MANUAL_MS->Iterations(42);
BENCHMARK(BM_TickBurst)->SIZES(100000, 100000)->MANUAL_MS->Iterations(42);
BENCHMARK(BM_WindowVsOneStamp)->SIZES(1000000, 1000000)->Iterations(21)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BurstVsQuiet)->SIZES(100000, 100000)->Iterations(42)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::AddCustomContext("worker_threads", std::to_string(WorkerPool::shared().threads()));
  return bench::runBenchmarks(argc, argv);
}
