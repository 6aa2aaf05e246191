// load_once FILE
//
// Creates a model, loads FILE into it with setPath, and writes one line to
// standard output:
//   setPath_s=SECONDS names_map_s=SECONDS edges=N nodes=N names=N maxrss_kib=KIB
// names_map_s is the first uniqueNames() call after the load, which makes
// the ordered map from the compact name table (as the first name shown in
// the window does).
// The load's dump goes to standard error as usual; send it to /dev/null.
// The load benchmark runs this as a whole process to compare with the pandas
// peer process for process, and to read the peak memory of one load.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "model/DynamicNetwork.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  DynamicNetwork network;
  auto start = std::chrono::steady_clock::now();
  network.setPath(argv[1]);
  auto end = std::chrono::steady_clock::now();
  const size_t names = network.uniqueNames().size();
  auto mapped = std::chrono::steady_clock::now();

  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("setPath_s=%.6f names_map_s=%.6f edges=%d nodes=%d names=%zu maxrss_kib=%ld\n",
              std::chrono::duration<double>(end - start).count(),
              std::chrono::duration<double>(mapped - end).count(), network.edgeCount(),
              network.nodeCount(), names, usage.ru_maxrss);
  std::fflush(stdout);
  return 0;
}
