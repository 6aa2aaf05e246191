// Feeds arbitrary bytes to the loader as a data set file, then moves the
// model through time the way the animation does.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/DynamicNetwork.h"

namespace {

std::string inputPath() {
  char pattern[] = "/tmp/dynnet-fuzz-XXXXXX";
  int fd = mkstemp(pattern);
  if (fd >= 0) close(fd);
  return pattern;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = inputPath();
  static DynamicNetwork* network = new DynamicNetwork();  // one model, as in the program

  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);

  network->setPath(path);
  for (int tick = 0; tick < 8; ++tick) {
    const double next = tick % 4 == 3 ? network->nextTimeInterval() : network->time() + 0.1;
    network->setTime(next);
  }
  network->resetPositions();
  network->advanceNodePositions(0.1);
  return 0;
}
