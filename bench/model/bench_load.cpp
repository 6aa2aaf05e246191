// The data set load as a user meets it: a whole, fresh process, beside the
// pandas peer on the same file, in one run.
//
//   BM_LoadVsPandas    each iteration runs three whole processes one after
//                      another: our load_once with standard error on
//                      /dev/null (the model then leaves the dump out), the
//                      same with standard error to a file (the dump of
//                      every edge really written), and
//                      /usr/bin/python3 pandas_load.py FILE. Its time is
//                      ours to /dev/null; the counters give all three and
//                      the ratios, so every ratio comes from runs made side
//                      by side. It fails when the two sides count different
//                      records or names.
//   BM_PeakMemory      load_once on the 1 GiB file (--big_dataset=): its
//                      peak resident memory against the file's size.
//
// Child processes start through the run_child launcher (see run_child.cpp);
// their wall time and peak memory are the launcher's figures. `cores`
// states the machine's core count: the load itself runs on one.

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"

namespace {

bool needFile(benchmark::State& state, const std::string& path, const char* how) {
  if (bench::fileExists(path)) return true;
  state.SkipWithError(("no file " + path + " (" + how + ")").c_str());
  return false;
}

struct Side {
  double seconds = 0.0;
  double peakMiB = 0.0;
  std::string records, names;
};

// One whole process; false (and the benchmark skipped) when it failed.
bool runSide(benchmark::State& state, const std::vector<std::string>& argv,
             const std::string& standardError, bool ours, Side& side) {
  const bench::ChildRun run = bench::runChild(argv, standardError);
  if (!run.started || run.exitStatus != 0) {
    state.SkipWithError(
        ("failed to run " + argv[0] + " (exit " + std::to_string(run.exitStatus) + ")").c_str());
    return false;
  }
  side.seconds = run.wallSeconds;
  side.peakMiB = run.maxRssMiB;
  if (ours) {
    side.records = bench::valueAfter(run.output, "edges");
    side.names = bench::valueAfter(run.output, "names");
  } else {  // pandas_load.py prints "<records taken> <distinct names>"
    const size_t space = run.output.find(' ');
    side.records = run.output.substr(0, space);
    side.names = space == std::string::npos ? "" : run.output.substr(space + 1);
    while (!side.names.empty() && (side.names.back() == '\n' || side.names.back() == '\r')) {
      side.names.pop_back();
    }
  }
  return true;
}

void BM_LoadVsPandas(benchmark::State& state) {
  const bench::Paths& p = bench::paths();
  if (!needFile(state, p.dataset, "run gen_dataset.py, or pass --dataset=")) return;
  const std::string script = p.peersDir + "/pandas_load.py";
  if (!needFile(state, script, "pass --peers_dir=")) return;
  char dumpName[] = "/tmp/dynnet-bench-dump-XXXXXX";
  const int dumpFd = mkstemp(dumpName);
  if (dumpFd < 0) {
    state.SkipWithError("cannot make a file for the dump");
    return;
  }
  Side null, file, pandas;
  for (auto _ : state) {
    if (!runSide(state, {p.loadOnce, p.dataset}, "/dev/null", true, null) ||
        !runSide(state, {p.loadOnce, p.dataset}, dumpName, true, file) ||
        !runSide(state, {p.python, script, p.dataset}, "/dev/null", false, pandas)) {
      break;
    }
    state.SetIterationTime(null.seconds);
  }
  unlink(dumpName);
  if (null.records != pandas.records || null.names != pandas.names) {
    state.SkipWithError(("records/names differ: ours " + null.records + "/" + null.names +
                         ", pandas " + pandas.records + "/" + pandas.names)
                            .c_str());
    return;
  }
  state.counters["ours_null_ms"] = null.seconds * 1e3;
  state.counters["ours_file_ms"] = file.seconds * 1e3;
  state.counters["pandas_ms"] = pandas.seconds * 1e3;
  state.counters["null_vs_pandas"] = null.seconds / pandas.seconds;
  state.counters["file_vs_pandas"] = file.seconds / pandas.seconds;
  state.counters["ours_peak_MiB"] = null.peakMiB;
  state.counters["pandas_peak_MiB"] = pandas.peakMiB;
  state.counters["records"] = std::stod(null.records.empty() ? "0" : null.records);
  state.counters["cores"] = std::thread::hardware_concurrency();
}

void BM_PeakMemory(benchmark::State& state) {
  const bench::Paths& p = bench::paths();
  if (!needFile(state, p.bigDataset, "gen_dataset.py --records 26200000, or --big_dataset=")) {
    return;
  }
  Side big;
  for (auto _ : state) {
    if (!runSide(state, {p.loadOnce, p.bigDataset}, "/dev/null", true, big)) return;
    state.SetIterationTime(big.seconds);
  }
  bench::setPeakMemoryCounters(state, big.peakMiB, p.bigDataset, big.records);
}

}  // namespace

BENCHMARK(BM_LoadVsPandas)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_PeakMemory)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv) { return bench::runBenchmarks(argc, argv); }
