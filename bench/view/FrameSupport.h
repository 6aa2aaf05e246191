#pragma once

// What the frame benchmarks share: the off-screen context they draw into,
// their fixed test networks and the median of their times.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "model/DynamicNetwork.h"
#include "view/OffscreenContext.h"

namespace bench {

// One off-screen context for the whole run, made at the first call's size;
// an error is printed once, and the benchmark checks isValid().
inline OffscreenContext& offscreenContext(int width, int height) {
  static OffscreenContext* made = [width, height] {
    auto* c = new OffscreenContext(width, height);
    if (!c->isValid()) std::fprintf(stderr, "%s\n", c->error().c_str());
    return c;
  }();
  return *made;
}

// `nodes` nodes, each with a self edge long before the window, and `edges`
// edges between nodes drawn by a fixed linear congruential sequence, their
// times spread evenly over the window [start - window, start]; the clock at
// `start`, so all of them are active with ages from 0 to nearly `window`.
inline std::unique_ptr<DynamicNetwork> windowedModel(int nodes, int edges, double start,
                                                     double window) {
  auto model = std::make_unique<DynamicNetwork>();
  uint64_t state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  };
  for (int i = 0; i < nodes; ++i) model->addEdgeFrom(i, i, start - 2.0 * window);
  for (int i = 0; i < edges; ++i) {
    const auto source = static_cast<int32_t>(next() % static_cast<uint32_t>(nodes));
    const auto target = static_cast<int32_t>(next() % static_cast<uint32_t>(nodes));
    model->addEdgeFrom(source, target, start - window + window * (i + 1) / edges);
  }
  srandom(7);
  model->update();
  model->setTimeWindow(window);
  model->setTime(start);
  return model;
}

// Adds `nodes` nodes over the unit square by a fixed linear congruential
// sequence, and `edges` edges, one from each of the first nodes (round
// again past `nodes`) to another node, straight into the node list.
inline void addSpreadNodes(DynamicNetwork& model, int nodes, int edges) {
  uint64_t state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<float>(state >> 40) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < nodes; ++i) {
    const float x = next();
    const float y = next();
    model.nodes().push_back(Node(x, y));
  }
  for (int i = 0; i < edges; ++i) {
    const uint32_t target = static_cast<uint32_t>((static_cast<int64_t>(i) * 7919 + 1) % nodes);
    model.nodes()[static_cast<size_t>(i % nodes)].neighbors.push_back(target);
  }
}

// The middle value; of an even count, the upper of the two middle ones.
inline double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace bench
