// Compressed data sets against the plain file they hold, as a user meets
// them: whole, fresh processes, side by side in one run.
//
//   BM_PackedLoad      the 1.2 M-record benchmark file plain, gzipped and
//                      zstd-compressed (made beside it, with gzip -6 and
//                      zstd -3, when missing), each loaded by load_once
//                      with standard error on /dev/null; beside them zcat
//                      and zstdcat of the same files to /dev/null, the
//                      floor that decompression alone sets. The counters
//                      give every time and the ratios to the plain load; it
//                      fails when the loads count different records.
//   BM_CsvPeakMemory   load_once on a 1 GiB CSV (--big_dataset= with .csv
//                      for .tsv; bench/model/run_benchmarks makes it with
//                      gen_dataset.py --csv): its peak resident memory
//                      against the file's size.
//
// `cores` states the machine's core count. A compressed file is expanded on a
// thread of its own beside the parse, so it costs about the larger of the two.

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"

namespace {

std::string quotedForShell(const std::string& path) {
  std::string text = "'";
  for (char c : path) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

// The file made by `command FILE > OUT` when it is missing.
bool made(benchmark::State& state, const std::string& out, const std::string& command,
          const std::string& from) {
  if (bench::fileExists(out)) return true;
  const std::string line = command + " " + quotedForShell(from) + " > " + quotedForShell(out + ".part") +
                           " && mv " + quotedForShell(out + ".part") + " " + quotedForShell(out);
  if (std::system(line.c_str()) != 0) {
    state.SkipWithError(("cannot make " + out).c_str());
    return false;
  }
  return true;
}

struct Side {
  double seconds = 0.0;
  double peakMiB = 0.0;
  std::string records;
};

bool run(benchmark::State& state, const std::vector<std::string>& argv, Side& side) {
  const bench::ChildRun child = bench::runChild(argv, std::string("/dev/null"));
  if (!child.started || child.exitStatus != 0) {
    state.SkipWithError(("failed to run " + argv[0] + " " + argv.back()).c_str());
    return false;
  }
  side.seconds = child.wallSeconds;
  side.peakMiB = child.maxRssMiB;
  side.records = bench::valueAfter(child.output, "edges");
  return true;
}

void BM_PackedLoad(benchmark::State& state) {
  const bench::Paths& p = bench::paths();
  if (!bench::fileExists(p.dataset)) {
    state.SkipWithError(("no file " + p.dataset + " (run gen_dataset.py, or pass --dataset=)").c_str());
    return;
  }
  const std::string gz = p.dataset + ".gz", zst = p.dataset + ".zst";
  if (!made(state, gz, "gzip -6 -c", p.dataset) || !made(state, zst, "zstd -q -3 -c", p.dataset)) return;
  Side plain, gzip, zstd, zcat, zstdcat;
  for (auto _ : state) {
    if (!run(state, {p.loadOnce, p.dataset}, plain) || !run(state, {p.loadOnce, gz}, gzip) ||
        !run(state, {p.loadOnce, zst}, zstd) ||
        !run(state, {"/bin/sh", "-c", "zcat " + quotedForShell(gz) + " > /dev/null"}, zcat) ||
        !run(state, {"/bin/sh", "-c", "zstdcat " + quotedForShell(zst) + " > /dev/null"}, zstdcat)) {
      return;
    }
    state.SetIterationTime(gzip.seconds);
  }
  if (plain.records != gzip.records || plain.records != zstd.records) {
    state.SkipWithError(("records differ: plain " + plain.records + ", gzip " + gzip.records + ", zstd " +
                         zstd.records)
                            .c_str());
    return;
  }
  state.counters["plain_ms"] = plain.seconds * 1e3;
  state.counters["gzip_ms"] = gzip.seconds * 1e3;
  state.counters["zstd_ms"] = zstd.seconds * 1e3;
  state.counters["zcat_ms"] = zcat.seconds * 1e3;
  state.counters["zstdcat_ms"] = zstdcat.seconds * 1e3;
  state.counters["gzip_vs_plain"] = gzip.seconds / plain.seconds;
  state.counters["zstd_vs_plain"] = zstd.seconds / plain.seconds;
  state.counters["zcat_vs_plain"] = zcat.seconds / plain.seconds;
  state.counters["gzip_peak_MiB"] = gzip.peakMiB;
  state.counters["plain_peak_MiB"] = plain.peakMiB;
  state.counters["records"] = std::stod(plain.records.empty() ? "0" : plain.records);
  state.counters["cores"] = std::thread::hardware_concurrency();
}

void BM_CsvPeakMemory(benchmark::State& state) {
  const bench::Paths& p = bench::paths();
  std::string csv = p.bigDataset;
  if (csv.size() > 4 && csv.compare(csv.size() - 4, 4, ".tsv") == 0) csv.replace(csv.size() - 4, 4, ".csv");
  if (!bench::fileExists(csv)) {
    state.SkipWithError(("no file " + csv + " (gen_dataset.py --csv --records 26200000)").c_str());
    return;
  }
  Side big;
  for (auto _ : state) {
    if (!run(state, {p.loadOnce, csv}, big)) return;
    state.SetIterationTime(big.seconds);
  }
  bench::setPeakMemoryCounters(state, big.peakMiB, csv, big.records);
}

}  // namespace

BENCHMARK(BM_PackedLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_CsvPeakMemory)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv) { return bench::runBenchmarks(argc, argv); }
