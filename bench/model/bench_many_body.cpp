// The layout with the repulsion between all nodes (ManyBody), beside a
// d3-force tick with links and a many-body force on the same graph, and
// beside our own tick without the repulsion, in the same run.
//
// The graph is randomGraph (RandomGraph.h), as in bench_layout.cpp, and the
// one of the peer script (bench/peers/d3_manybody_tick.mjs): mulberry32 seeded with 12345, node i
// draws x then y, then link e draws its source and then its target as
// floor(r * N). The positions are spread over 1000 x 1000 on both sides
// (our springs would stop the steps in the unit square; see
// bench_layout.cpp), and the layout is put back to them before every tick
// and every 21 steps.
//
//   BM_StepVsD3          one layout step of the walk with the repulsion on,
//                        and one d3-force tick (forceLink + forceManyBody,
//                        theta 0.9); counters step_ms, d3_tick_ms and
//                        step_vs_d3 (goal <= 0.1); fresh_step_ms and
//                        fresh_step_vs_d3 for the first step of each walk,
//                        which works the far repulsion out afresh (the
//                        others hold it)
//   BM_TickWithRepulsion setTime(time() + 0.1) with the repulsion off and
//                        on, one after the other in every iteration;
//                        counters tick_ms, repulsion_tick_ms and
//                        repulsion_vs_plain (goal <= 4)
//   BM_RepulsionTick     a tick with the repulsion on alone (the million
//                        nodes: goal under a second)
//   BM_ManyBodyThreads   the many-body forces alone (ManyBody::compute) on
//                        the graph's positions, on one thread and on the
//                        process's pool, one after the other in every
//                        iteration; counters one_thread_ms, pool_ms and
//                        speedup (how the threaded passes scale)
// Counters also give the worker threads and the steps that ended in the
// springs (stopped_steps must be 0).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "LayoutStart.h"
#include "RandomGraph.h"
#include "model/DynamicNetwork.h"
#include "model/LayoutStep.h"
#include "model/ManyBody.h"
#include "model/WorkerPool.h"

namespace {

constexpr double kDt = 0.1;
constexpr double kSelfEdgeTime = 1100000000.0;
constexpr double kActiveTime = 1100000060.0;
constexpr float kWide = 1000.0f;
constexpr int64_t kRestoreEvery = 21;
// A repulsion of the size that shapes a layout over 1000 x 1000; the cost
// of a step does not depend on it.
constexpr float kRepulsion = 1.0f;

struct Graph {
  std::unique_ptr<DynamicNetwork> network;
  std::vector<Point> start;
};

Graph& graphFor(int64_t nodeCount, int64_t edgeCount) {
  static std::map<std::pair<int64_t, int64_t>, Graph> graphs;
  auto found = graphs.find({nodeCount, edgeCount});
  if (found != graphs.end()) return found->second;
  Graph& g = graphs[{nodeCount, edgeCount}];
  const bench::RandomGraph made = bench::randomGraph(nodeCount, edgeCount);
  g.start.resize(static_cast<size_t>(nodeCount));
  for (size_t i = 0; i < g.start.size(); ++i) {
    const auto [x, y] = made.positions[i];
    g.start[i] = Point{static_cast<float>(x) * kWide, static_cast<float>(y) * kWide};
  }
  bench::QuietStandardError quiet;
  g.network = std::make_unique<DynamicNetwork>();
  DynamicNetwork& net = *g.network;
  for (int32_t i = 0; i < static_cast<int32_t>(nodeCount); ++i) net.addEdgeFrom(i, i, kSelfEdgeTime);
  for (const auto& [s, t] : made.links) net.addEdgeFrom(s, t, kActiveTime);
  net.update();
  bench::placeNodes(net, g.start);
  net.setTime(kActiveTime);
  return g;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

double secondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The peer script sits in bench/peers, beside bench/node_modules, from
// which Node resolves 'd3-force' (bench/install_peers puts it there).
bool peerScript(benchmark::State& state, std::string* script) {
  namespace fs = std::filesystem;
  const bench::Paths& p = bench::paths();
  const fs::path path = fs::path(p.peersDir) / "d3_manybody_tick.mjs";
  if (!fs::exists(path)) {
    state.SkipWithError(("no peer script " + path.string() + " (pass --peers_dir=)").c_str());
    return false;
  }
  if (!fs::exists(fs::path(p.peersDir) / ".." / "node_modules" / "d3-force")) {
    state.SkipWithError("d3-force is not installed (run bench/install_peers)");
    return false;
  }
  *script = path.string();
  return true;
}

// Walk steps with the repulsion on, on a layout unit of its own; the times
// of single steps, and apart those of the first step of each walk but the
// first (the first step of a walk works the far part out afresh, the others
// hold it; the very first step also makes the unit's buffers).
std::vector<double> repulsionSteps(Graph& g, int count, int64_t* stopped,
                                   std::vector<double>* fresh) {
  std::vector<Node> nodes = g.network->nodes();
  RepelCounter counter;
  LayoutStep layout(counter);
  layout.setNodeRepulsion(kRepulsion);
  std::vector<double> times;
  for (int step = 0; step < count; ++step) {
    if (step % kRestoreEvery == 0) {
      if (step > 0) layout.endWalk(nodes);
      for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].x = g.start[i].x;
        nodes[i].y = g.start[i].y;
      }
      layout.restartHistory(nodes);
      layout.beginWalk(nodes);
    }
    const int32_t before = counter.value();
    const auto t0 = std::chrono::steady_clock::now();
    layout.walkStep(kDt);
    times.push_back(secondsSince(t0));
    if (step > 0 && step % kRestoreEvery == 0) fresh->push_back(times.back());
    const int32_t after = counter.value();
    if (!(after == 0 || after == before + 1)) ++*stopped;
  }
  layout.endWalk(nodes);
  return times;
}

void BM_StepVsD3(benchmark::State& state) {
  std::string script;
  if (!peerScript(state, &script)) return;
  Graph& g = graphFor(state.range(0), state.range(1));
  std::vector<double> steps, freshSteps, d3;
  int64_t stopped = 0;
  for (auto _ : state) {
    const bench::ChildRun run = bench::runChild(
        {bench::paths().node, script, std::to_string(state.range(0)),
         std::to_string(state.range(1)), std::to_string(state.range(2)), "1000"},
        false);
    const std::string perTick = bench::valueAfter(run.output, "per-tick-ms");
    if (!run.started || run.exitStatus != 0 || perTick.empty()) {
      state.SkipWithError("node d3_manybody_tick.mjs failed");
      return;
    }
    d3.push_back(std::stod(perTick) / 1000.0);
    std::vector<double> fresh;
    const std::vector<double> ours = repulsionSteps(g, 42, &stopped, &fresh);
    steps.push_back(median(ours));
    freshSteps.push_back(median(fresh));
    state.SetIterationTime(steps.back());
  }
  const double step = median(steps), freshStep = median(freshSteps), tick = median(d3);
  state.counters["step_ms"] = step * 1000.0;
  state.counters["fresh_step_ms"] = freshStep * 1000.0;
  state.counters["d3_tick_ms"] = tick * 1000.0;
  state.counters["step_vs_d3"] = step / tick;
  state.counters["fresh_step_vs_d3"] = freshStep / tick;
  state.counters["stopped_steps"] = static_cast<double>(stopped);
}

void BM_TickWithRepulsion(benchmark::State& state) {
  Graph& g = graphFor(state.range(0), state.range(1));
  DynamicNetwork& net = *g.network;
  std::vector<double> plain, repelled;
  for (auto _ : state) {
    for (float repulsion : {0.0f, kRepulsion}) {
      bench::restoreLayout(*g.network, g.start);
      net.setNodeRepulsion(repulsion);
      const double target = net.time() + 0.1;
      const auto t0 = std::chrono::steady_clock::now();
      net.setTime(target);
      (repulsion > 0.0f ? repelled : plain).push_back(secondsSince(t0));
    }
    state.SetIterationTime(plain.back() + repelled.back());
  }
  net.setNodeRepulsion(0.0f);
  state.counters["tick_ms"] = median(plain) * 1000.0;
  state.counters["repulsion_tick_ms"] = median(repelled) * 1000.0;
  state.counters["repulsion_vs_plain"] = median(repelled) / median(plain);
}

void BM_RepulsionTick(benchmark::State& state) {
  Graph& g = graphFor(state.range(0), state.range(1));
  DynamicNetwork& net = *g.network;
  net.setNodeRepulsion(kRepulsion);
  for (auto _ : state) {
    bench::restoreLayout(*g.network, g.start);
    const double target = net.time() + 0.1;
    const auto t0 = std::chrono::steady_clock::now();
    net.setTime(target);
    state.SetIterationTime(secondsSince(t0));
  }
  net.setNodeRepulsion(0.0f);
}

void BM_ManyBodyThreads(benchmark::State& state) {
  Graph& g = graphFor(state.range(0), state.range(1));
  WorkerPool one(1);
  WorkerPool& pool = WorkerPool::shared();
  ManyBody alone, pooled;
  for (ManyBody* body : {&alone, &pooled}) body->setRepulsion(kRepulsion);
  std::vector<Point> forces(g.start.size());
  std::vector<double> single, threaded;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    alone.compute(g.start.data(), g.start.size(), nullptr, forces.data(), one);
    single.push_back(secondsSince(t0));
    t0 = std::chrono::steady_clock::now();
    pooled.compute(g.start.data(), g.start.size(), nullptr, forces.data(), pool);
    threaded.push_back(secondsSince(t0));
    state.SetIterationTime(single.back() + threaded.back());
  }
  state.counters["one_thread_ms"] = median(single) * 1000.0;
  state.counters["pool_ms"] = median(threaded) * 1000.0;
  state.counters["speedup"] = median(single) / median(threaded);
}

}  // namespace

BENCHMARK(BM_StepVsD3)
    ->ArgNames({"nodes", "edges", "d3_ticks"})
    ->Args({100000, 100000, 5})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_TickWithRepulsion)
    ->ArgNames({"nodes", "edges"})
    ->Args({100000, 100000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
BENCHMARK(BM_ManyBodyThreads)
    ->ArgNames({"nodes", "edges"})
    ->Args({100000, 100000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
BENCHMARK(BM_RepulsionTick)
    ->ArgNames({"nodes", "edges"})
    ->Args({1000000, 1000000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

int main(int argc, char** argv) {
  benchmark::AddCustomContext("worker_threads", std::to_string(WorkerPool::shared().threads()));
  return bench::runBenchmarks(argc, argv);
}
