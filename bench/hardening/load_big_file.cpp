// load_big_file PATH
//
// Loads PATH into a fresh model with setPath, as the panel does, then plays
// a few ticks (setTime forward by 0.1 s, and one jump to the next time
// stamp) to show that the loaded network can be played. Writes one line to
// standard output:
//
//   file_bytes=N setPath_s=S ticks_s=S edges=N nodes=N names=N
//   maxrss_kib=K peak_over_file=R
//
// maxrss is the peak resident memory of this whole process (start it from a
// small process, such as a shell: a process started from a large one carries
// that one's peak). The dump goes to standard error, which the loader leaves
// out when it is /dev/null.

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>

#include "model/DynamicNetwork.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PATH\n", argv[0]);
    return 2;
  }
  struct stat info {};
  if (stat(argv[1], &info) != 0) {
    std::perror(argv[1]);
    return 1;
  }

  using Clock = std::chrono::steady_clock;
  DynamicNetwork network;
  const auto start = Clock::now();
  network.setPath(argv[1]);
  const auto loaded = Clock::now();
  for (int tick = 0; tick < 3; ++tick) network.setTime(network.time() + 0.1);
  network.setTime(network.nextTimeInterval());
  const auto played = Clock::now();

  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  const double fileMiB = static_cast<double>(info.st_size) / (1024.0 * 1024.0);
  const double peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  std::printf(
      "file_bytes=%lld setPath_s=%.3f ticks_s=%.3f edges=%d nodes=%d names=%zu "
      "maxrss_kib=%ld peak_over_file=%.2f\n",
      static_cast<long long>(info.st_size), std::chrono::duration<double>(loaded - start).count(),
      std::chrono::duration<double>(played - loaded).count(), network.edgeCount(),
      network.nodeCount(), network.uniqueNames().size(), usage.ru_maxrss,
      fileMiB > 0.0 ? peakMiB / fileMiB : 0.0);
  return 0;
}
