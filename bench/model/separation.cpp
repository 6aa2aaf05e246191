// How well the layout separates planted groups: 10 groups of 150 nodes, a
// month of messages of which 90 % stay inside a group, a two-day time
// window, played through the month at one day per second of a 30-frame-a-
// second recording (one tick a frame: 900 ticks of 48 minutes of data time).
// At the end, the mean distance between two nodes of one group over the mean
// distance between two nodes of different groups: near 1 when the groups
// lie mixed, small when they stand apart. Printed for the layout without
// the repulsion (the program's defaults) and with it, from the same seed.
//
// Usage: dynnet_separation [REPULSION [CENTER_PULL [MESSAGES]]]
//   defaults 0.0001, 0.05 and 30000 messages

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <unistd.h>
#include <vector>

#include "model/DynamicNetwork.h"

namespace {

constexpr int kGroups = 10;
constexpr int kGroupSize = 150;
constexpr int kNodes = kGroups * kGroupSize;
constexpr double kDay = 86400.0;
constexpr double kStart = 1100000000.0;

struct Message {
  double time;
  int32_t source, target;
};

std::vector<Message> plantedMessages(int count) {
  std::mt19937 random(2024);
  std::uniform_int_distribution<int32_t> node(0, kNodes - 1), member(0, kGroupSize - 1),
      other(1, kGroups - 1);
  std::uniform_real_distribution<double> when(0.0, 30.0 * kDay), chance(0.0, 1.0);
  std::vector<Message> messages;
  // Every node once at the very start, in id order, so that ids are the
  // node numbers and every node is there from the first frame.
  for (int32_t v = 0; v < kNodes; ++v) messages.push_back({kStart, v, v});
  for (int i = 0; i < count; ++i) {
    const int32_t source = node(random);
    const int group = source / kGroupSize;
    const int targetGroup = chance(random) < 0.9 ? group : (group + other(random)) % kGroups;
    int32_t target = targetGroup * kGroupSize + member(random);
    if (target == source) target = targetGroup * kGroupSize + (member(random) + 1) % kGroupSize;
    messages.push_back({kStart + 1.0 + when(random), source, target});
  }
  return messages;
}

// Mean within-group distance over mean between-group distance.
double separation(const std::vector<Node>& nodes) {
  double within = 0.0, between = 0.0;
  long withinPairs = 0, betweenPairs = 0;
  for (int a = 0; a < kNodes; ++a) {
    for (int b = 0; b < a; ++b) {
      const double d = std::hypot(double(nodes[a].x) - nodes[b].x, double(nodes[a].y) - nodes[b].y);
      if (a / kGroupSize == b / kGroupSize) {
        within += d;
        ++withinPairs;
      } else {
        between += d;
        ++betweenPairs;
      }
    }
  }
  return (within / withinPairs) / (between / betweenPairs);
}

double play(const std::vector<Message>& messages, float repulsion, float pull, bool verbose) {
  RepelCounter counter;
  DynamicNetwork network(counter);
  for (const Message& m : messages) network.addEdgeFrom(m.source, m.target, m.time);
  srandom(7);
  // The dump goes to standard error; it is not wanted here.
  const int saved = dup(2);
  FILE* null = std::fopen("/dev/null", "w");
  dup2(fileno(null), 2);
  network.update();
  dup2(saved, 2);
  close(saved);
  std::fclose(null);

  network.setTimeWindow(2.0 * kDay);
  network.setNodeRepulsion(repulsion);
  network.setCenterPull(pull);
  network.setTime(kStart);
  const double step = kDay / 30.0;
  double worst = 0.0;
  for (int tick = 1; tick <= 900; ++tick) {
    network.setTime(kStart + tick * step);
    if (verbose && tick % 150 == 0) {
      std::printf("  day %2d: ratio %.3f\n", tick / 30, separation(network.nodes()));
    }
  }
  for (const Node& n : network.nodes()) {
    worst = std::max(worst, std::hypot(n.x - 0.5, n.y - 0.5));
    if (!std::isfinite(n.x) || !std::isfinite(n.y)) return NAN;
  }
  std::printf("  farthest node from the centre: %.3f; steps counted since the last push %d\n", worst, counter.value());
  return separation(network.nodes());
}

}  // namespace

int main(int argc, char** argv) {
  const float repulsion = argc > 1 ? std::strtof(argv[1], nullptr) : 0.0001f;
  const float pull = argc > 2 ? std::strtof(argv[2], nullptr) : 0.05f;
  const int count = argc > 3 ? std::atoi(argv[3]) : 30000;
  const std::vector<Message> messages = plantedMessages(count);
  std::printf("10 groups of 150 nodes, %d messages (90 %% inside groups) over 30 days, "
              "a two-day window, 900 ticks\n", count);
  std::printf("without the repulsion:\n");
  const double plain = play(messages, 0.0f, 0.0f, true);
  std::printf("with node repulsion %g and centre pull %g:\n", repulsion, pull);
  const double repelled = play(messages, repulsion, pull, true);
  std::printf("separation (mean distance within groups / between groups): without %.3f, "
              "with %.3f (%.2f of it)\n", plain, repelled, repelled / plain);
  return 0;
}
