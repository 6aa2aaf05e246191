#pragma once

// Helpers shared by the model benchmarks: where the inputs and the peers are,
// a quiet standard error around a timed call, and running a peer (or our own
// load-once program) as a child process with its wall time and peak memory.
// The playback benchmark and the long run use the quiet standard error too.

#include <string>
#include <vector>

namespace benchmark {
class State;
}

namespace bench {

// Paths the benchmarks use; compiled-in defaults from CMake, each of which a
// command-line flag of the same name (--dataset=PATH ...) replaces.
struct Paths {
  std::string dataset;      // the 1.2-million-record file of the load benchmark
  std::string bigDataset;   // the 1 GiB file of the peak memory benchmark
  std::string peersDir;     // bench/peers: pandas_load.py, pandas_csv.py, d3_tick.mjs
  std::string scratchDir;   // build-dir folder for files made for the peers
  std::string loadOnce;     // our load-once program
  std::string runChild;     // the small launcher that reports a child's peak memory
  std::string python;       // the Python that has pandas
  std::string node;         // Node.js
};

// Takes our own flags out of argv (before benchmark::Initialize sees it).
void parsePathFlags(int* argc, char** argv);

// The benchmark programs' main: the path flags above, then Google
// Benchmark's own flags and the benchmarks.
int runBenchmarks(int argc, char** argv);
const Paths& paths();

// Standard error goes to /dev/null while one of these lives, or, given
// toTemporaryFile, to a file of its own in /tmp, deleted at once (the writes
// then really happen, as to a log file).
class QuietStandardError {
 public:
  explicit QuietStandardError(bool toTemporaryFile = false);
  ~QuietStandardError();
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

struct ChildRun {
  bool started = false;
  int exitStatus = -1;        // the child's exit code (128 + signal when killed)
  double wallSeconds = 0.0;   // from the fork to the end of the wait
  double maxRssMiB = 0.0;     // the child's peak resident set size
  std::string output;         // what it wrote to standard output
};

// Runs argv[0] (found through PATH when it has no slash) with the given
// arguments through the run_child launcher (see run_child.cpp for why),
// standard input from /dev/null, standard output captured and standard error
// to /dev/null or inherited.
ChildRun runChild(const std::vector<std::string>& argv, bool quietStandardError);
// The same with standard error to the file `standardError` (emptied first).
ChildRun runChild(const std::vector<std::string>& argv, const std::string& standardError);

// The value after "key=" in text (up to white space), or empty.
std::string valueAfter(const std::string& text, const std::string& key);

bool fileExists(const std::string& path);

// The size of a file in MiB, 0 when it cannot be read.
double fileMiB(const std::string& path);

// The counters of a peak-memory run over `file`: peak_MiB, file_MiB,
// peak_vs_file, records (the count the load printed) and cores.
void setPeakMemoryCounters(benchmark::State& state, double peakMiB, const std::string& file,
                           const std::string& records);

}  // namespace bench
