// Load of the large data set file, ours beside the pandas peer, in one run.
//
//   BM_SetPath            setPath in this process, standard error to /dev/null
//                         around the call; a fresh model each time (its making
//                         and its destruction are not timed)
//   BM_SetPath_DumpToFile the same with standard error to a file, so that the
//                         dump of every edge is written (the loader may leave
//                         it out when standard error is the null device)
//   BM_LoadOnceProcess    our load_once program as a whole process: start,
//                         load, tear-down; its peak memory
//   BM_PandasProcess      /usr/bin/python3 pandas_load.py FILE as a whole
//                         process; its peak memory
//   BM_PandasImportOnly   /usr/bin/python3 -c "import pandas": how much of the
//                         peer's time is the interpreter and pandas starting
//
// The two whole-process figures are the fair comparison; the in-process one
// shows what the load itself costs. Every benchmark runs one load per
// iteration; the driver asks for repetitions and reads the medians.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchSupport.h"
#include "model/DynamicNetwork.h"

namespace {

bool haveDataset(benchmark::State& state) {
  if (bench::fileExists(bench::paths().dataset)) return true;
  state.SkipWithError(("no data set file " + bench::paths().dataset +
                       " (run gen_dataset.py, or pass --dataset=)")
                          .c_str());
  return false;
}

// `toFile`: standard error to a temporary file instead of /dev/null, so the
// dump of every edge is really written (as to a terminal or a log).
void runSetPath(benchmark::State& state, bool toFile) {
  if (!haveDataset(state)) return;
  const std::string& path = bench::paths().dataset;
  int32_t edges = 0, nodes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<DynamicNetwork> network;
    {
      bench::QuietStandardError quiet;  // "Init network!" and "Init regions!"
      network = std::make_unique<DynamicNetwork>();
    }
    state.ResumeTiming();
    {
      bench::QuietStandardError quiet(toFile);
      network->setPath(path);
    }
    state.PauseTiming();
    edges = network->edgeCount();
    nodes = network->nodeCount();
    network.reset();
    state.ResumeTiming();
  }
  state.counters["edges"] = edges;
  state.counters["nodes"] = nodes;
  state.counters["records_per_s"] =
      benchmark::Counter(static_cast<double>(edges), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SetPath(benchmark::State& state) { runSetPath(state, false); }
void BM_SetPath_DumpToFile(benchmark::State& state) { runSetPath(state, true); }

// Runs a child once per iteration, timing it by its own wall time.
void runProcessBenchmark(benchmark::State& state, const std::vector<std::string>& argv,
                         bool quietStandardError, bool parseOurLine) {
  double peak = 0.0;
  bench::ChildRun last;
  for (auto _ : state) {
    last = bench::runChild(argv, quietStandardError);
    if (!last.started || last.exitStatus != 0) {
      state.SkipWithError(("failed to run " + argv[0] + " (exit " +
                           std::to_string(last.exitStatus) + ")")
                              .c_str());
      return;
    }
    state.SetIterationTime(last.wallSeconds);
    if (last.maxRssMiB > peak) peak = last.maxRssMiB;
  }
  state.counters["peak_MiB"] = peak;
  if (parseOurLine) {
    std::string inner = bench::valueAfter(last.output, "setPath_s");
    std::string edges = bench::valueAfter(last.output, "edges");
    std::string nodes = bench::valueAfter(last.output, "nodes");
    if (!inner.empty()) state.counters["setPath_ms"] = std::stod(inner) * 1000.0;
    if (!edges.empty()) state.counters["edges"] = std::stod(edges);
    if (!nodes.empty()) state.counters["nodes"] = std::stod(nodes);
  } else {
    // pandas_load.py prints "<records taken> <distinct names>".
    size_t space = last.output.find(' ');
    if (space != std::string::npos) {
      state.counters["edges"] = std::stod(last.output.substr(0, space));
      state.counters["nodes"] = std::stod(last.output.substr(space + 1));
    }
  }
}

void BM_LoadOnceProcess(benchmark::State& state) {
  if (!haveDataset(state)) return;
  runProcessBenchmark(state, {bench::paths().loadOnce, bench::paths().dataset}, true, true);
}

void BM_PandasProcess(benchmark::State& state) {
  if (!haveDataset(state)) return;
  std::string script = bench::paths().peersDir + "/pandas_load.py";
  if (!bench::fileExists(script)) {
    state.SkipWithError(("no peer script " + script + " (pass --peers_dir=)").c_str());
    return;
  }
  runProcessBenchmark(state, {bench::paths().python, script, bench::paths().dataset}, false,
                      false);
}

void BM_PandasImportOnly(benchmark::State& state) {
  runProcessBenchmark(state, {bench::paths().python, "-c", "import pandas"}, false, false);
}

}  // namespace

BENCHMARK(BM_SetPath)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SetPath_DumpToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_LoadOnceProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_PandasProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_PandasImportOnly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv) { return bench::runBenchmarks(argc, argv); }
