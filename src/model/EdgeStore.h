#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

// Every edge of the data set, ordered by time; entries with equal times keep
// the order in which they were added (std::multimap inserts at the upper
// bound of equal keys).
using EdgeStore = std::multimap<double, std::pair<int32_t, int32_t>>;

// What a model derives from its store after a load.
struct EdgeSummary {
  double minTime = 1e50;  // 1e50 and 0 for an empty store
  double maxTime = 0.0;
  size_t distinctIds = 0;  // sources and targets together
};
EdgeSummary summarizeEdges(const EdgeStore& data);
