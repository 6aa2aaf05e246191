// big_network_memory PATH [--utc]
//
// Where the memory of one load goes: the steps of setPath run one at a
// time (loadDataSet, prepareInstall, installLoaded) while a thread samples
// the resident set every millisecond, so that the peak is placed in the
// step (and, while reading, the share of the file read) where it happened;
// then what the loaded model holds, part by part.
//
// Run with no display: env -u DISPLAY BUILD/bench/bignet/big_network_memory PATH --utc

#include <sys/stat.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "BenchSupport.h"
#include "model/DataSetLoad.h"
#include "model/DynamicNetwork.h"

namespace {

using Clock = std::chrono::steady_clock;

double mib(double bytes) { return bytes / 1048576.0; }

// Reads the second field of statm, the resident pages, and scales it by the page size: 25600 pages
// of 4096 bytes give 100 MiB. The file is opened anew on each call to get current figures. If it
// can't be opened or parsed the result is 0, which can't raise a peak.
double residentMiB() {
  static const long page = sysconf(_SC_PAGESIZE);
  long size = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return mib(static_cast<double>(resident) * static_cast<double>(page));
}

// Samples the resident set and keeps its largest, with the step (and the
// share read) it was seen in.
class Sampler {
 public:
  Sampler() : thread_([this] { run(); }) {}
  ~Sampler() {
    // Set before the join, as the loop in run() ends only on this flag and the join would
    // otherwise never return.
    done_ = true;
    thread_.join();
  }
  // The pointer is kept, not the text, so the name must outlive the sampler; string literals do.
  void setStep(const char* step) {
    step_ = step;
    // Cleared so that the new step's peak starts from its own first sample, even when memory has
    // fallen since the step before. The peak of the whole run is left alone.
    stepMost_ = 0.0;
  }
  double stepMost() const { return stepMost_; }
  double stepMostShare() const { return stepMostShare_; }
  void setShare(double share) { share_ = share; }
  double most() const { return most_; }
  void report() const {
    std::printf("peak %.0f MiB, in %s", most_.load(), mostStep_.load());
    // A negative share means that the peak was not seen while reading, so no percentage is
    // printed.
    if (mostShare_.load() >= 0.0) std::printf(" at %.0f %% of the file read", 100.0 * mostShare_.load());
    std::printf("\n");
  }

 private:
  void run() {
    while (!done_) {
      const double now = residentMiB();
      // Two peaks are kept side by side: this one restarts with each step, the one below spans the
      // sampler's whole life and also notes the step it fell in.
      if (now > stepMost_) {
        stepMost_ = now;
        stepMostShare_ = share_.load();
      }
      if (now > most_) {
        most_ = now;
        mostStep_ = step_.load();
        mostShare_ = share_.load();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::atomic<bool> done_{false};
  std::atomic<const char*> step_{"start"};
  std::atomic<double> share_{-1.0};
  std::atomic<double> most_{0.0};
  std::atomic<double> stepMost_{0.0};
  std::atomic<double> stepMostShare_{-1.0};
  std::atomic<const char*> mostStep_{"start"};
  std::atomic<double> mostShare_{-1.0};
  // Declared last because members are initialised in order: the thread starts reading the atomics
  // above as soon as it is constructed.
  std::thread thread_;
};

// The mappings holding more than 4 MiB, with their sizes and what of them
// is resident.
void mappings() {
  FILE* smaps = std::fopen("/proc/self/smaps", "r");
  if (!smaps) return;
  char line[512];
  unsigned long from = 0, to = 0;
  char name[256] = "";
  while (std::fgets(line, sizeof line, smaps)) {
    unsigned long a, b;
    char rest[256] = "";
    // A mapping's header line starts with its address range, as in "00400000-00500000 r-xp ...",
    // which spans 1 MiB. Two matches are enough because an anonymous mapping has no path, and its
    // name then stays empty. The dash must come before the first space, which the field lines
    // don't satisfy.
    if (std::sscanf(line, "%lx-%lx %*s %*s %*s %*s %255[^\n]", &a, &b, rest) >= 2 && std::strchr(line, '-') < std::strchr(line, ' ')) {
      from = a;
      to = b;
      std::snprintf(name, sizeof name, "%s", rest);
      continue;
    }
    long kb = 0;
    // The Rss line follows its header, so from, to and name still describe the mapping it belongs
    // to. The limit is on resident memory: a large mapping with little resident is left out.
    if (std::sscanf(line, "Rss: %ld kB", &kb) == 1 && kb > 4096) {
      std::printf("    mapping %8.0f MiB, resident %6.0f MiB %s\n", mib(static_cast<double>(to - from)), kb / 1024.0, name);
    }
  }
  std::fclose(smaps);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PATH [--utc]\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  bool utc = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--utc") == 0) utc = true;
  }
  struct stat file{};
  stat(path.c_str(), &file);
  const double fileMiB = mib(static_cast<double>(file.st_size));
  ReadOptions options;
  if (utc) options.zone = TimeZone::utc();

  Sampler sampler;
  // Names the step for the sampler before the work starts, then prints its time, the memory left
  // after it and its own peak. MEMORY_STATS adds the mappings after each step if it is set at all,
  // whatever its value.
  auto step = [&](const char* name, auto&& work) {
    sampler.setStep(name);
    const auto start = Clock::now();
    work();
    std::printf("%-15s %7.1f s, resident after %6.0f MiB, its peak %6.0f MiB", name,
                std::chrono::duration<double>(Clock::now() - start).count(), residentMiB(), sampler.stepMost());
    if (sampler.stepMostShare() >= 0.0) std::printf(" (%.0f %% read)", 100.0 * sampler.stepMostShare());
    std::printf("\n");
    if (std::getenv("MEMORY_STATS")) mappings();
  };

  std::printf("file %.0f MiB; before the load %.0f MiB resident\n", fileMiB, residentMiB());
  DynamicNetwork model;
  LoadedDataSet loaded;
  {
    bench::QuietStandardError quiet;
    LoadControl control;
    control.setProgressListener([&] {
      // Until the total is known the share stays at -1, which also avoids a division by zero.
      if (control.bytesTotal() > 0) {
        sampler.setShare(static_cast<double>(control.bytesRead()) / static_cast<double>(control.bytesTotal()));
      }
    });
    step("loadDataSet", [&] { loaded = loadDataSet(path, size_t{1} << 40, control, options); });
    // Back to "not reading", or peaks of the later steps would be labelled with the last share
    // read.
    sampler.setShare(-1.0);
    if (!loaded.readError.empty()) {
      std::printf("load error: %s\n", loaded.readError.c_str());
      return 1;
    }
    // The edges are either in the prepared store or still in the plain records, so count and bytes
    // are taken from whichever holds them. Bytes are capacity, not size, to include spare room.
    const size_t edges = loaded.prepared.stored ? loaded.prepared.store.size() : loaded.records.edges.size();
    const size_t edgeBytes = loaded.prepared.stored ? loaded.prepared.store.capacityBytes()
                                                    : loaded.records.edges.capacity() * sizeof(RecordEdge);
    std::printf("  read: %zu edges, %zu names; edges %.0f MiB (%.2f bytes an edge), names %.0f MiB\n", edges,
                loaded.records.names.size(), mib(static_cast<double>(edgeBytes)),
                static_cast<double>(edgeBytes) / static_cast<double>(std::max<size_t>(edges, 1)),
                mib(static_cast<double>(loaded.records.names.capacityBytes())));
    step("prepareInstall", [&] { prepareInstall(loaded, control); });
    // Hands the data set over by move, so whatever is printed about it has to be read before this
    // step.
    step("installLoaded", [&] { model.installLoaded(path, std::move(loaded)); });
  }
  step("setTime", [&] { model.setTime(model.nextTimeInterval()); });

  size_t neighbors = 0;
  // sizeof(Node) doesn't include what a list allocates, so that is summed separately. The element
  // size is written out here and must follow the lists' element type.
  for (const Node& node : model.nodes()) neighbors += node.neighbors.capacity() * sizeof(uint32_t);
  std::printf("held: store %.0f MiB (%.2f bytes an edge), nodes %.0f MiB "
              "(%zu x %zu bytes) + neighbour lists %.0f MiB, layout history %.0f MiB\n",
              mib(static_cast<double>(model.data().capacityBytes())),
              static_cast<double>(model.data().capacityBytes()) / static_cast<double>(std::max<size_t>(model.data().size(), 1)),
              mib(static_cast<double>(model.nodes().capacity() * sizeof(Node))), model.nodes().size(), sizeof(Node),
              mib(static_cast<double>(neighbors)),
              mib(static_cast<double>((model.prevNodes().capacity() + model.prevPrevNodes().capacity()) *
                                      sizeof(Point))));
  sampler.report();
  // A peak of 1500 MiB for a 1000 MiB file prints 1.500.
  std::printf("peak / file: %.3f\n", sampler.most() / fileMiB);
  return 0;
}
