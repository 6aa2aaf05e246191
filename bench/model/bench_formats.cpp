// Loading the same records as CSV and as a whitespace edge list, beside the
// native load of them and beside pandas reading the CSV.
//
//   BM_Parse/native|csv|edges     parseRecords on the text in memory: the
//                                 format's reader and the interning alone
//   BM_LoadOnceProcess/native|csv|edges
//                                 our load_once program as a whole process
//                                 (start, read, parse, install, exit)
//   BM_PandasCsvProcess           /usr/bin/python3 pandas_csv.py on the CSV
//                                 (read_csv, date parsing, factorized names)
//
// The CSV and the edge list are made once from the native data set file
// (--dataset=, as for bench_model_load) and kept beside it: FILE.csv with a
// header "time,source,target" and ISO 8601 times without a zone
// (2004-04-15T05:56:01), FILE.edges with "source target seconds" lines.
// Every benchmark counts records_per_s; the figures to compare are the
// whole-process times: csv and edges within 1.5 x native, csv under
// 0.35 x pandas.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "model/RecordParser.h"
#include "platform/FileText.h"
#include "platform/TimeText.h"

namespace {

struct Inputs {
  bool ready = false;
  std::string error;
  std::string native, csv, edges;  // paths
};

// Writes the CSV and edge-list forms of the native file unless they exist.
Inputs makeInputs() {
  Inputs inputs;
  inputs.native = bench::paths().dataset;
  inputs.csv = inputs.native + ".csv";
  inputs.edges = inputs.native + ".edges";
  if (!bench::fileExists(inputs.native)) {
    inputs.error = "no data set file " + inputs.native + " (run gen_dataset.py, or pass --dataset=)";
    return inputs;
  }
  if (bench::fileExists(inputs.csv) && bench::fileExists(inputs.edges)) {
    inputs.ready = true;
    return inputs;
  }
  std::ifstream in(inputs.native, std::ios::binary);
  std::string csv = "time,source,target\n", edges = "% source target seconds\n", line;
  while (std::getline(in, line)) {
    const size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
    if (tab1 != 19 || tab2 == std::string::npos) continue;
    std::string stamp = line.substr(0, 19);
    const std::string source = line.substr(20, tab2 - 20), target = line.substr(tab2 + 1);
    const std::optional<double> seconds = TimeTextReader(TimeZone::utc()).read(stamp);
    if (!seconds) continue;
    stamp[10] = 'T';
    csv += stamp + ',' + source + ',' + target + '\n';
    char number[32];
    std::snprintf(number, sizeof number, "%.0f", *seconds);
    edges += source + ' ' + target + ' ' + number + '\n';
  }
  for (const auto& [path, text] : {std::pair{inputs.csv, &csv}, std::pair{inputs.edges, &edges}}) {
    std::ofstream out(path, std::ios::binary);
    out << *text;
    if (!out) {
      inputs.error = "cannot write " + path;
      return inputs;
    }
  }
  inputs.ready = true;
  return inputs;
}

const Inputs& inputs() {
  static const Inputs made = makeInputs();
  return made;
}

const std::string& pathOf(int format) {
  return format == 0 ? inputs().native : format == 1 ? inputs().csv : inputs().edges;
}

bool ready(benchmark::State& state) {
  if (inputs().ready) return true;
  state.SkipWithError(inputs().error.c_str());
  return false;
}

void BM_Parse(benchmark::State& state) {
  if (!ready(state)) return;
  const std::optional<std::string> text = readWholeFile(pathOf(static_cast<int>(state.range(0))));
  if (!text) {
    state.SkipWithError("cannot read the input");
    return;
  }
  size_t records = 0;
  for (auto _ : state) {
    ParsedRecords parsed = parseRecords(*text);
    records = parsed.edges.size();
    benchmark::DoNotOptimize(parsed);
  }
  state.counters["records"] = static_cast<double>(records);
  state.counters["records_per_s"] = benchmark::Counter(
      static_cast<double>(records), benchmark::Counter::kIsIterationInvariantRate);
}

void runProcess(benchmark::State& state, const std::vector<std::string>& argv, bool ours) {
  bench::ChildRun last;
  for (auto _ : state) {
    last = bench::runChild(argv, ours);
    if (!last.started || last.exitStatus != 0) {
      state.SkipWithError(("failed to run " + argv[0]).c_str());
      return;
    }
    state.SetIterationTime(last.wallSeconds);
  }
  // load_once prints "edges=N"; pandas_csv.py "<records> <names>".
  const std::string edges = ours ? bench::valueAfter(last.output, "edges")
                                 : last.output.substr(0, last.output.find(' '));
  const double records = edges.empty() ? 0.0 : std::stod(edges);
  state.counters["records"] = records;
  state.counters["records_per_s"] =
      benchmark::Counter(records, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_MiB"] = last.maxRssMiB;
}

void BM_LoadOnceProcess(benchmark::State& state) {
  if (!ready(state)) return;
  runProcess(state, {bench::paths().loadOnce, pathOf(static_cast<int>(state.range(0)))}, true);
}

void BM_PandasCsvProcess(benchmark::State& state) {
  if (!ready(state)) return;
  const std::string script = bench::paths().peersDir + "/pandas_csv.py";
  if (!bench::fileExists(script)) {
    state.SkipWithError(("no peer script " + script + " (pass --peers_dir=)").c_str());
    return;
  }
  runProcess(state, {bench::paths().python, script, inputs().csv}, false);
}

}  // namespace

BENCHMARK(BM_Parse)->ArgName("native_csv_edges")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_LoadOnceProcess)->ArgName("native_csv_edges")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_PandasCsvProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv) { return bench::runBenchmarks(argc, argv); }
