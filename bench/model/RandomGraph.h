#pragma once

// The benchmarks' one random graph generator: mulberry32 seeded with 12345;
// node i draws x then y in the unit square, then each link draws its source
// and then its target as floor(r * N). bench_layout writes the graph it
// makes to a file for the d3 peer (bench/peers/d3_tick.mjs), so that both
// sides tick the same graph; bench_many_body ticks the same graph beside
// its own d3 peer, and bench_window draws its links the same way.

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace bench {

// mulberry32: a small 32-bit generator, its integer steps as JavaScript
// writes them with Math.imul and unsigned shifts.
class Mulberry32 {
 public:
  explicit Mulberry32(uint32_t seed) : a_(seed) {}
  double next() {
    a_ += 0x6D2B79F5u;
    uint32_t t = (a_ ^ (a_ >> 15)) * (1u | a_);
    t = (t + (t ^ (t >> 7)) * (61u | t)) ^ t;
    return static_cast<double>(t ^ (t >> 14)) / 4294967296.0;
  }

 private:
  uint32_t a_;
};

constexpr uint32_t kGraphSeed = 12345;

// The next link among `nodeCount` nodes: its source, then its target.
inline std::pair<int32_t, int32_t> randomLink(Mulberry32& rnd, int64_t nodeCount) {
  const auto source = static_cast<int32_t>(std::floor(rnd.next() * static_cast<double>(nodeCount)));
  const auto target = static_cast<int32_t>(std::floor(rnd.next() * static_cast<double>(nodeCount)));
  return {source, target};
}

// Positions in the unit square and links by index.
struct RandomGraph {
  std::vector<std::pair<double, double>> positions;
  std::vector<std::pair<int32_t, int32_t>> links;
};

inline RandomGraph randomGraph(int64_t nodeCount, int64_t linkCount) {
  RandomGraph graph;
  Mulberry32 rnd(kGraphSeed);
  graph.positions.resize(static_cast<size_t>(nodeCount));
  for (auto& [x, y] : graph.positions) {
    x = rnd.next();
    y = rnd.next();
  }
  graph.links.resize(static_cast<size_t>(linkCount));
  for (auto& link : graph.links) link = randomLink(rnd, nodeCount);
  return graph;
}

}  // namespace bench
