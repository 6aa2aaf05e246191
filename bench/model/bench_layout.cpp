// The layout step and the model tick on a uniform random graph, beside one
// d3-force tick on the very same graph in the same run.
//
// The graph comes from one generator, randomGraph (RandomGraph.h): mulberry32 seeded
// with 12345, node i draws x then y in the unit square, then link e draws
// its source and then its target as floor(r * N) (about 86 % of the nodes
// touched at N = E). The d3 peer (bench/peers/d3_tick.mjs) reads the same
// graph from a file this program writes.
//
// Our model receives one self-edge per node at an earlier time stamp, so
// that update() makes all N nodes, and the E links at the later time stamp,
// which is then made current: N nodes, E active edges.
//
//   BM_WalkStep          one layout step as setTime runs it (the walk: the
//                        lists flattened, on the worker threads), default
//                        pacing, so a push away from the centroid in every
//                        21st step
//   BM_WalkStep_OneThread  the same step on the calling thread alone
//   BM_PlainStep         advanceNodePositions(0.1), the plain step on the
//                        nodes' own lists, for comparison
//   BM_Tick              setTime(time() + 0.1): ten (or eleven) steps and
//                        the neighbour list rebuild
//   BM_Tick_OneThread    the same tick on the calling thread alone
//   BM_Rebuild           setTime(time()): the rebuild alone
//   BM_D3Tick            node d3_tick.mjs GRAPH T: one d3-force tick
// The threads are the process's worker pool, one per core (the benchmark's
// context line gives the count); the one-thread figures do not depend on it.
//
// Springs without rest length pull linked nodes together, and a step ends in
// the springs, moving nothing, while an active edge is between 0.0001 and
// 0.001 long. In the unit square some link falls into that band within a
// few steps, and from then on every step ends early and the layout stands
// still (the walk then stops computing). To time whole steps the positions
// are spread over 1000 x 1000 (every position times 1000: the same links,
// the same operations per step), where the band is out of reach for dozens
// of steps, and put back to the start (untimed) before it could be reached.
// Counters: stopped_steps (0: every timed step was whole), steps_per_tick.

#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "LayoutStart.h"
#include "RandomGraph.h"
#include "model/DynamicNetwork.h"
#include "model/LayoutStep.h"

namespace {

constexpr double kDt = 0.1;
constexpr double kSelfEdgeTime = 1100000000.0;  // makes every node
constexpr double kActiveTime = 1100000060.0;    // the links
constexpr float kWide = 1000.0f;
// Steps from one put-back to the next: a push falls in every run of 21.
constexpr int64_t kRestoreEvery = 21;

using bench::RandomGraph;
using bench::randomGraph;

struct Graph {
  std::unique_ptr<DynamicNetwork> network;
  std::vector<Point> start;  // the positions to put back
  size_t activeEdges = 0;
};

Graph& graphFor(int64_t nodeCount, int64_t edgeCount) {
  static std::map<std::pair<int64_t, int64_t>, Graph> graphs;
  auto found = graphs.find({nodeCount, edgeCount});
  if (found != graphs.end()) return found->second;

  Graph& g = graphs[{nodeCount, edgeCount}];
  const auto n = static_cast<size_t>(nodeCount);
  const RandomGraph made = randomGraph(nodeCount, edgeCount);
  g.start.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const auto [x, y] = made.positions[i];
    g.start[i] = Point{static_cast<float>(x) * kWide, static_cast<float>(y) * kWide};
  }
  const std::vector<std::pair<int32_t, int32_t>>& links = made.links;

  bench::QuietStandardError quiet;  // the model's log lines and the load's dump
  g.network = std::make_unique<DynamicNetwork>();
  DynamicNetwork& net = *g.network;
  for (int32_t i = 0; i < static_cast<int32_t>(nodeCount); ++i) {
    net.addEdgeFrom(i, i, kSelfEdgeTime);
  }
  for (const auto& [s, t] : links) net.addEdgeFrom(s, t, kActiveTime);
  net.update();  // nodes at random points, no active edge yet
  bench::placeNodes(net, g.start);
  net.setTime(kActiveTime);  // the links become the active edges, no step
  for (const Node& node : net.nodes()) g.activeEdges += node.neighbors.size();
  return g;
}

bool checkGraph(benchmark::State& state, const Graph& g) {
  if (g.network->nodeCount() != state.range(0) ||
      g.activeEdges != static_cast<size_t>(state.range(1))) {
    state.SkipWithError("the graph did not come out with N nodes and E active edges");
    return false;
  }
  return true;
}

// A step is whole when the counter moved on by one or returned to 0 (a
// push); a step that ends in the springs leaves it.
bool wholeStep(int32_t before, int32_t after) { return after == 0 || after == before + 1; }

void setManualTime(benchmark::State& state, std::chrono::steady_clock::time_point t0) {
  state.SetIterationTime(
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
}

// Steps of the walk, on a layout unit of their own over the graph's nodes
// (the model's own walk is what BM_Tick times).
void runWalkSteps(benchmark::State& state, unsigned parts) {
  Graph& g = graphFor(state.range(0), state.range(1));
  if (!checkGraph(state, g)) return;
  std::vector<Node> nodes = g.network->nodes();
  RepelCounter counter;
  LayoutStep layout(counter);
  layout.setWalkParts(parts);
  int64_t stopped = 0, sinceRestore = kRestoreEvery;
  for (auto _ : state) {
    if (sinceRestore == kRestoreEvery) {
      for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].x = g.start[i].x;
        nodes[i].y = g.start[i].y;
      }
      layout.restartHistory(nodes);
      layout.beginWalk(nodes);
      sinceRestore = 0;
    }
    const int32_t before = counter.value();
    const auto t0 = std::chrono::steady_clock::now();
    layout.walkStep(kDt);
    setManualTime(state, t0);
    if (!wholeStep(before, counter.value())) ++stopped;
    ++sinceRestore;
  }
  layout.endWalk(nodes);
  state.counters["stopped_steps"] = static_cast<double>(stopped);
  state.counters["parts"] = static_cast<double>(parts);
}

void BM_WalkStep(benchmark::State& state) { runWalkSteps(state, 0); }
void BM_WalkStep_OneThread(benchmark::State& state) { runWalkSteps(state, 1); }

void BM_PlainStep(benchmark::State& state) {
  Graph& g = graphFor(state.range(0), state.range(1));
  if (!checkGraph(state, g)) return;
  DynamicNetwork& net = *g.network;
  int64_t stopped = 0, sinceRestore = kRestoreEvery;
  for (auto _ : state) {
    if (sinceRestore == kRestoreEvery) {
      bench::restoreLayout(*g.network, g.start);
      sinceRestore = 0;
    }
    const int32_t before = layoutRepelCounter();
    const auto t0 = std::chrono::steady_clock::now();
    net.advanceNodePositions(kDt);
    setManualTime(state, t0);
    if (!wholeStep(before, layoutRepelCounter())) ++stopped;
    ++sinceRestore;
  }
  bench::restoreLayout(*g.network, g.start);
  state.counters["stopped_steps"] = static_cast<double>(stopped);
}

// Every tick starts from the start positions (put back untimed), where all
// of its ten or eleven steps run whole.
void runTicks(benchmark::State& state, unsigned parts) {
  Graph& g = graphFor(state.range(0), state.range(1));
  if (!checkGraph(state, g)) return;
  DynamicNetwork& net = *g.network;
  net.setLayoutParts(parts);
  int64_t steps = 0, stopped = 0;
  for (auto _ : state) {
    bench::restoreLayout(*g.network, g.start);
    const int32_t before = layoutRepelCounter();
    const double target = net.time() + 0.1;
    const auto t0 = std::chrono::steady_clock::now();
    net.setTime(target);
    setManualTime(state, t0);
    // With the default pacing the counter runs modulo 21 and a tick has at
    // most eleven steps, so the difference is the number of whole steps.
    const int32_t whole = ((layoutRepelCounter() - before) % 21 + 21) % 21;
    steps += whole;
    if (whole < 10) ++stopped;
  }
  net.setLayoutParts(0);
  size_t active = 0;
  for (const Node& node : net.nodes()) active += node.neighbors.size();
  state.counters["steps_per_tick"] =
      static_cast<double>(steps) / static_cast<double>(state.iterations());
  state.counters["short_ticks"] = static_cast<double>(stopped);
  state.counters["active_edges"] = static_cast<double>(active);
}

void BM_Tick(benchmark::State& state) { runTicks(state, 0); }
void BM_Tick_OneThread(benchmark::State& state) { runTicks(state, 1); }

void BM_Rebuild(benchmark::State& state) {
  Graph& g = graphFor(state.range(0), state.range(1));
  if (!checkGraph(state, g)) return;
  DynamicNetwork& net = *g.network;
  for (auto _ : state) {
    const double now = net.time();
    const auto t0 = std::chrono::steady_clock::now();
    net.setTime(now);
    setManualTime(state, t0);
  }
}

// Writes the graph of N nodes and E links as d3_tick.mjs reads it
// (little-endian: N, E as uint32; N times x, y as float64; E times source,
// target as uint32) into the scratch folder; gives the file's path, or
// empty when the peer cannot run (the benchmark then skipped).
std::string prepareD3(benchmark::State& state) {
  namespace fs = std::filesystem;
  const bench::Paths& p = bench::paths();
  const fs::path script = fs::path(p.peersDir) / "d3_tick.mjs";
  if (!fs::exists(script)) {
    state.SkipWithError(("no peer script " + script.string() + " (pass --peers_dir=)").c_str());
    return {};
  }
  if (!fs::exists(fs::path(p.peersDir) / ".." / "node_modules" / "d3-force")) {
    state.SkipWithError("d3-force is not installed (run bench/install_peers)");
    return {};
  }
  const RandomGraph graph = randomGraph(state.range(0), state.range(1));
  std::error_code ec;
  fs::create_directories(p.scratchDir, ec);
  const fs::path file = fs::path(p.scratchDir) / ("graph-" + std::to_string(state.range(0)) + "-" +
                                                  std::to_string(state.range(1)) + ".bin");
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  auto put = [&out](const auto& value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);  // x86-64 and arm64: little-endian already
    out.write(bytes, sizeof value);
  };
  put(static_cast<uint32_t>(graph.positions.size()));
  put(static_cast<uint32_t>(graph.links.size()));
  for (const auto& [x, y] : graph.positions) {
    put(x);
    put(y);
  }
  for (const auto& [source, target] : graph.links) {
    put(static_cast<uint32_t>(source));
    put(static_cast<uint32_t>(target));
  }
  out.close();
  if (!out) {
    state.SkipWithError(("cannot write " + file.string()).c_str());
    return {};
  }
  return file.string();
}

// One run of the peer, T ticks (state.range(2)); the time of one tick.
void BM_D3Tick(benchmark::State& state) {
  const std::string graph = prepareD3(state);
  if (graph.empty()) return;
  const std::string script = bench::paths().peersDir + "/d3_tick.mjs";
  double processSeconds = 0.0;
  std::string touched;
  for (auto _ : state) {
    bench::ChildRun run = bench::runChild(
        {bench::paths().node, script, graph, std::to_string(state.range(2))}, false);
    std::string perTick = bench::valueAfter(run.output, "per-tick-ms");
    if (!run.started || run.exitStatus != 0 || perTick.empty()) {
      state.SkipWithError("node d3_tick.mjs failed");
      return;
    }
    state.SetIterationTime(std::stod(perTick) / 1000.0);
    processSeconds = run.wallSeconds;
    touched = bench::valueAfter(run.output, "touched");
  }
  state.counters["process_s"] = processSeconds;
  if (!touched.empty()) state.counters["touched"] = std::stod(touched);
}

// The nodes our graph touches, to set beside the peer's own count.
void BM_GraphTouched(benchmark::State& state) {
  Graph& g = graphFor(state.range(0), state.range(1));
  if (!checkGraph(state, g)) return;
  std::vector<bool> seen(g.network->nodes().size());
  size_t touched = 0;
  for (auto _ : state) {
    const std::vector<Node>& nodes = g.network->nodes();
    for (size_t v = 0; v < nodes.size(); ++v) {
      for (uint32_t o : nodes[v].neighbors) {
        for (size_t id : {v, size_t{o}}) {
          if (!seen[id]) {
            seen[id] = true;
            ++touched;
          }
        }
      }
    }
  }
  state.counters["touched"] = static_cast<double>(touched);
}

}  // namespace

#define SIZES(n, e) ArgNames({"nodes", "edges"})->Args({n, e})
#define MANUAL_MS UseManualTime()->Unit(benchmark::kMillisecond)

BENCHMARK(BM_GraphTouched)->SIZES(100000, 100000)->Iterations(1);
BENCHMARK(BM_WalkStep)->SIZES(100000, 100000)->MANUAL_MS->Iterations(210);
BENCHMARK(BM_WalkStep_OneThread)->SIZES(100000, 100000)->MANUAL_MS->Iterations(210);
BENCHMARK(BM_PlainStep)->SIZES(100000, 100000)->MANUAL_MS->Iterations(105);
BENCHMARK(BM_Tick)->SIZES(100000, 100000)->MANUAL_MS->Iterations(42);
BENCHMARK(BM_Tick_OneThread)->SIZES(100000, 100000)->MANUAL_MS->Iterations(21);
BENCHMARK(BM_Rebuild)->SIZES(100000, 100000)->MANUAL_MS->Iterations(100);
BENCHMARK(BM_D3Tick)
    ->ArgNames({"nodes", "edges", "ticks"})
    ->Args({100000, 100000, 100})
    ->MANUAL_MS->Iterations(1);

BENCHMARK(BM_WalkStep)->SIZES(1000000, 1000000)->MANUAL_MS->Iterations(42);
BENCHMARK(BM_WalkStep_OneThread)->SIZES(1000000, 1000000)->MANUAL_MS->Iterations(21);
BENCHMARK(BM_Tick)->SIZES(1000000, 1000000)->MANUAL_MS->Iterations(21);
BENCHMARK(BM_Tick_OneThread)->SIZES(1000000, 1000000)->MANUAL_MS->Iterations(5);
BENCHMARK(BM_Rebuild)->SIZES(1000000, 1000000)->MANUAL_MS->Iterations(20);
BENCHMARK(BM_D3Tick)
    ->ArgNames({"nodes", "edges", "ticks"})
    ->Args({1000000, 1000000, 10})
    ->MANUAL_MS->Iterations(1);

int main(int argc, char** argv) {
  benchmark::AddCustomContext("worker_threads",
                              std::to_string(WorkerPool::shared().threads()));
  return bench::runBenchmarks(argc, argv);
}
