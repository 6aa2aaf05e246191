// reset_after_blowup [SPRING_CONSTANT]
//
// What "Reset positions" does after a wild setting has blown the layout up.
// Loads a small generated data set, plays 40 ticks with the spring constant
// given (default 1e30), puts the constant back to 2, scatters the nodes
// (resetPositions, as the button does) and takes single layout steps,
// printing after each stage how many nodes, and how many entries of the
// two history lists, are not finite. Then the same data set is loaded again
// and stepped, for comparison.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "HardeningData.h"
#include "model/DynamicNetwork.h"

namespace {

size_t nonFinite(const std::vector<Point>& points) {
  size_t count = 0;
  for (const Point& p : points) count += !(std::isfinite(p.x) && std::isfinite(p.y));
  return count;
}

size_t nonFinite(const std::vector<Node>& nodes) {
  size_t count = 0;
  for (const Node& n : nodes) count += !(std::isfinite(n.x) && std::isfinite(n.y));
  return count;
}

void report(const char* stage, const DynamicNetwork& network) {
  std::printf("%-46s nodes %4zu/%zu  prevNodes %4zu  prevPrevNodes %4zu  node 0 at (%g, %g)\n",
              stage, nonFinite(network.nodes()), network.nodes().size(),
              nonFinite(network.prevNodes()), nonFinite(network.prevPrevNodes()),
              static_cast<double>(network.nodes()[0].x), static_cast<double>(network.nodes()[0].y));
}

}  // namespace

int main(int argc, char** argv) {
  const float spring = argc > 1 ? std::strtof(argv[1], nullptr) : 1e30f;
  char pattern[] = "/tmp/dynnet-reset-probe-XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) return 1;
  close(fd);
  hardening_data::writePlay(pattern, 2000);

  DynamicNetwork network;
  // The loads' dumps are of no interest here; with standard error on the
  // null device the loader leaves them out.
  if (!std::freopen("/dev/null", "w", stderr)) return 1;
  network.setPath(pattern);
  std::remove(pattern);
  report("after the load", network);

  network.setSpringConstant(spring);
  for (int tick = 0; tick < 40; ++tick) {
    network.setTime(tick % 4 == 3 ? network.nextTimeInterval() : network.time() + 0.1);
  }
  std::printf("spring constant %g, 40 ticks:\n", static_cast<double>(spring));
  report("  after the ticks", network);

  network.setSpringConstant(2.0f);
  network.resetPositions();
  std::printf("spring constant back to 2, Reset positions:\n");
  report("  right after resetPositions", network);
  for (int step = 1; step <= 3; ++step) {
    network.advanceNodePositions(0.1);
    const std::string stage = "  after step " + std::to_string(step);
    report(stage.c_str(), network);
  }
  for (int tick = 0; tick < 40; ++tick) network.setTime(network.time() + 0.1);
  report("  after 40 more ticks", network);

  std::printf("for comparison, the same data set loaded again:\n");
  hardening_data::writePlay(pattern, 2000);
  network.setPath(pattern);
  std::remove(pattern);
  report("  after the load", network);
  for (int tick = 0; tick < 40; ++tick) network.setTime(network.time() + 0.1);
  report("  after 40 ticks", network);
  return 0;
}
