// Layout step and model tick on a random graph, ours beside one d3-force tick
// on the same graph in the same run.
//
// The peer graph is the d3 script's own: its generator (the same linear
// congruential sequence, worked out in double precision as in JavaScript,
// checked to give the same positions and links) places N nodes in the unit
// square and draws E links. Done in doubles, that sequence loses its low bits
// and repeats after about 16,000 values, so its 100,000 links fall on only
// 9,932 distinct nodes, many links repeated, in-degrees up to 58. That is the
// graph the peer times, so it is the one we compare on; a uniform graph (a
// proper generator, links spread over all N nodes) is timed beside it, since
// its scattered memory accesses cost more.
//
// Our model receives one self-edge per node at an earlier time stamp, so that
// update() makes all N nodes, and the E links at the later time stamp, which
// is then made current: N nodes, E active edges.
//
//   BM_AdvanceNodePositions           one advanceNodePositions(0.1), peer
//                                     graph, default pacing (a repulsion every
//                                     21st step); 210 steps: 10 repulsions
//   BM_AdvanceNodePositions_NoRepel   the same step, repulsion never due
//   BM_AdvanceNodePositions_Repel     the same step, repulsion in every step
//   BM_AdvanceNodePositions_Wide      the default step on the peer graph
//                                     spread over 1000 x 1000 (see below)
//   BM_AdvanceNodePositions_Uniform   the default step on the uniform graph
//   BM_ModelTick                      setTime(time() + 0.1), peer graph, wide:
//                                     ten (or eleven) steps and the rebuild
//   BM_ModelTick_Uniform              the same tick on the uniform graph
//   BM_NeighborRebuild                setTime(time()): the rebuild alone
//   BM_D3Tick                         node d3_tick.mjs N E 100: one d3 tick
//
// Springs without rest length pull linked nodes together, and a step ends in
// the springs, moving nothing, while an active edge is between 0.0001 and
// 0.001 long. On these graphs in the unit square, links fall into that band
// within two or three steps of any start, and every later step ends early,
// so the layout stands still. To time whole steps, no link starts below 0.01
// (a handful of sources redrawn), and before every step that would end early
// (the same test in the same arithmetic) the positions and the history are
// put back to the start, untimed. A tick's ten steps in a row cannot be had
// that way in the unit square; spread over 1000 x 1000 (every position times
// 1000: the same links and the same operations per step) the band is out of
// reach for ten steps, so the ticks run there, each from the start. Counters:
// aborted_steps (0: every timed step was whole), short_ticks (ticks with
// fewer than ten whole steps; now and then an eleven-step tick reaches the
// band in its last two steps, depending on where the repulsion falls),
// repel_share (the share of steps with a repulsion), steps_per_tick.

#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <map>
#include <tuple>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "BenchSupport.h"
#include "model/DynamicNetwork.h"

namespace {

constexpr double kDt = 0.1;
constexpr double kSelfEdgeTime = 1100000000.0;   // makes every node
constexpr double kActiveTime = 1100000060.0;     // the links
constexpr size_t kRestoreEvery = 210;

struct Graph {
  float scale = 1.0f;
  std::unique_ptr<DynamicNetwork> network;
  // The start to put back: positions and both history lists. Nothing else
  // changes while steps and ticks run (the store is only read, and every
  // tick rebuilds the same neighbour lists).
  std::vector<Point> start, startPrev, startPrevPrev;
  size_t activeEdges = 0;
  size_t stepsSinceRestore = 0;
  int64_t restores = 0;
};

// d3_tick.mjs: seed = (seed * 1103515245 + 12345) % 2147483648, in doubles.
class D3Random {
 public:
  double next() {
    seed_ = std::fmod(seed_ * 1103515245.0 + 12345.0, 2147483648.0);
    return seed_ / 2147483648.0;
  }

 private:
  double seed_ = 12345.0;
};

float linkLength(const Point& a, const Point& b) {
  float dx = b.x - a.x;
  float dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

// True when some active edge is shorter than `near` but longer than the
// 0.0001 under which the step skips it.
bool activeEdgeNear(const std::vector<Node>& nodes, double near) {
  for (const Node& n : nodes) {
    for (uint32_t o : n.neighbors) {
      float dx = nodes[o].x - n.x;
      float dy = nodes[o].y - n.y;
      double d = static_cast<double>(std::sqrt(dx * dx + dy * dy));
      if (d > 0.0001 && d < near) return true;
    }
  }
  return false;
}

// Puts the layout back to its start, history included, so that the
// momentum term sees no jump. The history lists have only read access; the
// model itself is not const, so writing them through const_cast is sound,
// and it leaves the edge store's memory as addEdgeFrom laid it out (copying
// the whole model instead would scatter the store's tree nodes and slow the
// neighbour list rebuild down several times, which a real load never does).
// The layout counter is the process's and goes on.
void restore(Graph& g) {
  std::vector<Node>& nodes = g.network->nodes();
  for (size_t i = 0; i < nodes.size(); ++i) {
    nodes[i].x = g.start[i].x;
    nodes[i].y = g.start[i].y;
  }
  const_cast<std::vector<Point>&>(g.network->prevNodes()) = g.startPrev;
  const_cast<std::vector<Point>&>(g.network->prevPrevNodes()) = g.startPrevPrev;
  g.stepsSinceRestore = 0;
  ++g.restores;
}

// Untimed: the next step will be a whole one.
void prepareStep(Graph& g) {
  if (g.stepsSinceRestore >= kRestoreEvery || activeEdgeNear(g.network->nodes(), 0.001))
    restore(g);
}

enum class Links { kPeer, kUniform };

Graph& graphFor(int64_t nodeCount, int64_t edgeCount, float scale, Links kind) {
  static std::map<std::tuple<int64_t, int64_t, float, Links>, Graph> graphs;
  auto key = std::make_tuple(nodeCount, edgeCount, scale, kind);
  auto found = graphs.find(key);
  if (found != graphs.end()) return found->second;

  Graph& g = graphs[key];
  g.scale = scale;
  const auto n = static_cast<size_t>(nodeCount);
  std::vector<Point> start(n);
  std::vector<std::pair<int32_t, int32_t>> links(static_cast<size_t>(edgeCount));
  if (kind == Links::kPeer) {
    D3Random rnd;
    for (Point& p : start) {
      p.x = static_cast<float>(rnd.next());
      p.y = static_cast<float>(rnd.next());
    }
    for (auto& link : links) {
      link.first = static_cast<int32_t>(std::floor(rnd.next() * static_cast<double>(nodeCount)));
      link.second = static_cast<int32_t>(std::floor(rnd.next() * static_cast<double>(nodeCount)));
    }
  } else {
    std::mt19937_64 rnd(20040415);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int32_t> id(0, static_cast<int32_t>(nodeCount) - 1);
    for (Point& p : start) p = {unit(rnd), unit(rnd)};
    for (auto& link : links) link = {id(rnd), id(rnd)};
  }
  const float minimum = 0.01f;

  bench::QuietStandardError quiet;  // the model's log lines and the load's dump
  g.network = std::make_unique<DynamicNetwork>();
  DynamicNetwork& net = *g.network;
  for (int32_t i = 0; i < static_cast<int32_t>(nodeCount); ++i) net.addEdgeFrom(i, i, kSelfEdgeTime);
  for (const auto& [s, t] : links) net.addEdgeFrom(s, t, kActiveTime);
  net.update();  // nodes at random points, no active edge yet

  // Links that start shorter than 0.01 (a handful) get their source
  // redrawn, until none is left (a redrawn node may shorten another link).
  std::mt19937 redraw(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (bool again = true; again;) {
    again = false;
    for (const auto& [s, t] : links) {
      if (s == t) continue;
      Point& a = start[static_cast<size_t>(s)];
      while (linkLength(a, start[static_cast<size_t>(t)]) < minimum) {
        a = {unit(redraw), unit(redraw)};
        again = true;
      }
    }
  }
  for (Point& p : start) p = {p.x * scale, p.y * scale};

  // Put the nodes at those positions and let the history take them too:
  // with no active edge yet a step moves a node only by 0.2 of the
  // difference to the history, so after three rounds of "place, step" the
  // history holds the same positions and nothing carries momentum.
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < n; ++i) {
      net.nodes()[i].x = start[i].x;
      net.nodes()[i].y = start[i].y;
    }
    net.advanceNodePositions(kDt);
  }
  for (size_t i = 0; i < n; ++i) {
    net.nodes()[i].x = start[i].x;
    net.nodes()[i].y = start[i].y;
  }
  net.setTime(kActiveTime);  // the links become the active edges
  for (const Node& node : net.nodes()) g.activeEdges += node.neighbors.size();
  for (const Node& node : net.nodes()) g.start.push_back(Point{node.x, node.y});
  g.startPrev = net.prevNodes();
  g.startPrevPrev = net.prevPrevNodes();
  return g;
}

bool checkGraph(benchmark::State& state, Graph& g) {
  if (g.network->nodeCount() != state.range(0) ||
      g.activeEdges != static_cast<size_t>(state.range(1))) {
    state.SkipWithError("the graph did not come out with N nodes and E active edges");
    return false;
  }
  return true;
}

// One step is complete when the process-wide counter moved on by one or
// returned to 0 (a repulsion); a step that ends in the springs leaves it.
struct StepTally {
  int64_t aborted = 0;
  int64_t repulsions = 0;
  int64_t completed = 0;
  void note(int32_t before, int32_t after) {
    if (after == 0) {
      ++repulsions;
      ++completed;
    } else if (after == before + 1) {
      ++completed;
    } else {
      ++aborted;
    }
  }
};

constexpr float kUnitSquare = 1.0f;
constexpr float kWide = 1000.0f;

void runSteps(benchmark::State& state, Links kind, float scale, int32_t repelFrameSkip) {
  Graph& g = graphFor(state.range(0), state.range(1), scale, kind);
  if (!checkGraph(state, g)) return;
  DynamicNetwork& net = *g.network;
  const int32_t savedSkip = net.repelFrameSkip();
  net.setRepelFrameSkip(repelFrameSkip);
  StepTally tally;
  const int64_t restoresBefore = g.restores;
  for (auto _ : state) {
    prepareStep(g);
    int32_t before = layoutRepelCounter();
    auto t0 = std::chrono::steady_clock::now();
    net.advanceNodePositions(kDt);
    auto t1 = std::chrono::steady_clock::now();
    tally.note(before, layoutRepelCounter());
    ++g.stepsSinceRestore;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  net.setRepelFrameSkip(savedSkip);
  state.counters["aborted_steps"] = static_cast<double>(tally.aborted);
  state.counters["repel_share"] =
      static_cast<double>(tally.repulsions) / static_cast<double>(state.iterations());
  state.counters["restores"] = static_cast<double>(g.restores - restoresBefore);
}

void BM_AdvanceNodePositions(benchmark::State& state) {
  runSteps(state, Links::kPeer, kUnitSquare, 20);
}
void BM_AdvanceNodePositions_NoRepel(benchmark::State& state) {
  runSteps(state, Links::kPeer, kUnitSquare, INT32_MAX);
}
void BM_AdvanceNodePositions_Repel(benchmark::State& state) {
  runSteps(state, Links::kPeer, kUnitSquare, 0);
}
void BM_AdvanceNodePositions_Wide(benchmark::State& state) {
  runSteps(state, Links::kPeer, kWide, 20);
}
void BM_AdvanceNodePositions_Uniform(benchmark::State& state) {
  runSteps(state, Links::kUniform, kUnitSquare, 20);
}

// Every tick starts from the start positions (put back untimed), where the
// wide graph lets all of its ten or eleven steps run whole.
void runTicks(benchmark::State& state, Links kind, float scale) {
  Graph& g = graphFor(state.range(0), state.range(1), scale, kind);
  if (!checkGraph(state, g)) return;
  DynamicNetwork& net = *g.network;
  const int32_t savedSkip = net.repelFrameSkip();
  net.setRepelFrameSkip(20);
  int64_t steps = 0, shortTicks = 0;
  for (auto _ : state) {
    restore(g);
    int32_t before = layoutRepelCounter();
    double target = net.time() + 0.1;
    auto t0 = std::chrono::steady_clock::now();
    net.setTime(target);
    auto t1 = std::chrono::steady_clock::now();
    // With this pacing the counter runs modulo 21 and a tick has at most
    // eleven steps, so the difference is the number of whole steps.
    int32_t whole = ((layoutRepelCounter() - before) % 21 + 21) % 21;
    steps += whole;
    if (whole < 10) ++shortTicks;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  net.setRepelFrameSkip(savedSkip);
  size_t active = 0;
  for (const Node& node : net.nodes()) active += node.neighbors.size();
  state.counters["steps_per_tick"] =
      static_cast<double>(steps) / static_cast<double>(state.iterations());
  state.counters["short_ticks"] = static_cast<double>(shortTicks);
  state.counters["active_edges"] = static_cast<double>(active);
}

void BM_ModelTick(benchmark::State& state) { runTicks(state, Links::kPeer, kWide); }
void BM_ModelTick_Uniform(benchmark::State& state) {
  runTicks(state, Links::kUniform, kWide);
}

void BM_NeighborRebuild(benchmark::State& state) {
  Graph& g = graphFor(state.range(0), state.range(1), kWide, Links::kPeer);
  if (!checkGraph(state, g)) return;
  DynamicNetwork& net = *g.network;
  for (auto _ : state) {
    double now = net.time();
    auto t0 = std::chrono::steady_clock::now();
    net.setTime(now);
    auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
}

// The peer script resolves 'd3-force' from its own folder, so it runs from a
// folder of the build that holds a copy of it and a link to the modules.
bool prepareD3(benchmark::State& state, std::string* script) {
  namespace fs = std::filesystem;
  const bench::Paths& p = bench::paths();
  fs::path source = fs::path(p.peersDir) / "d3_tick.mjs";
  fs::path modules = fs::path(p.nodeModules);
  if (!fs::exists(source)) {
    state.SkipWithError(("no peer script " + source.string() + " (pass --peers_dir=)").c_str());
    return false;
  }
  if (!fs::exists(modules / "d3-force")) {
    state.SkipWithError(("d3-force is not installed in " + modules.string() +
                         " (run: npm install --prefix <source>/bench)")
                            .c_str());
    return false;
  }
  std::error_code ec;
  fs::path dir(p.scratchDir);
  fs::create_directories(dir, ec);
  fs::copy_file(source, dir / "d3_tick.mjs", fs::copy_options::overwrite_existing, ec);
  if (ec) {
    state.SkipWithError(("cannot copy the peer script into " + dir.string()).c_str());
    return false;
  }
  fs::path link = dir / "node_modules";
  if (fs::is_symlink(link) || fs::exists(link)) fs::remove(link, ec);
  fs::create_directory_symlink(fs::absolute(modules), link, ec);
  if (ec) {
    state.SkipWithError(("cannot link " + link.string()).c_str());
    return false;
  }
  *script = (dir / "d3_tick.mjs").string();
  return true;
}

void BM_D3Tick(benchmark::State& state) {
  std::string script;
  if (!prepareD3(state, &script)) return;
  const std::string ticks = "100";
  double processSeconds = 0.0;
  for (auto _ : state) {
    bench::ChildRun run = bench::runChild(
        {bench::paths().node, script, std::to_string(state.range(0)),
         std::to_string(state.range(1)), ticks},
        false);
    std::string perTick = bench::valueAfter(run.output, "per-tick-ms");
    if (!run.started || run.exitStatus != 0 || perTick.empty()) {
      state.SkipWithError("node d3_tick.mjs failed");
      return;
    }
    state.SetIterationTime(std::stod(perTick) / 1000.0);
    processSeconds = run.wallSeconds;
  }
  state.counters["process_s"] = processSeconds;
}

}  // namespace

#define GRAPH_ARGS ArgNames({"nodes", "edges"})->Args({100000, 100000})
#define MANUAL_MS UseManualTime()->Unit(benchmark::kMillisecond)

BENCHMARK(BM_AdvanceNodePositions)->GRAPH_ARGS->MANUAL_MS->Iterations(210);
BENCHMARK(BM_AdvanceNodePositions_NoRepel)->GRAPH_ARGS->MANUAL_MS->Iterations(210);
BENCHMARK(BM_AdvanceNodePositions_Repel)->GRAPH_ARGS->MANUAL_MS->Iterations(210);
BENCHMARK(BM_AdvanceNodePositions_Wide)->GRAPH_ARGS->MANUAL_MS->Iterations(210);
BENCHMARK(BM_AdvanceNodePositions_Uniform)->GRAPH_ARGS->MANUAL_MS->Iterations(210);
BENCHMARK(BM_ModelTick)->GRAPH_ARGS->MANUAL_MS->Iterations(42);
BENCHMARK(BM_ModelTick_Uniform)->GRAPH_ARGS->MANUAL_MS->Iterations(42);
BENCHMARK(BM_NeighborRebuild)->GRAPH_ARGS->MANUAL_MS->Iterations(100);
BENCHMARK(BM_D3Tick)->GRAPH_ARGS->MANUAL_MS->Iterations(1);

int main(int argc, char** argv) { return bench::runBenchmarks(argc, argv); }
