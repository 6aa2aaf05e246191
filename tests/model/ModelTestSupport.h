#pragma once

// Helpers of the model's tests.

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

#include "model/DynamicNetwork.h"

namespace model_test {

// The edge store in its order, as (time, source, target).
using Edges = std::vector<std::tuple<double, int32_t, int32_t>>;

inline Edges edgesOf(const DynamicNetwork& network) {
  Edges edges;
  for (const auto& [time, edge] : network.data()) edges.emplace_back(time, edge.first, edge.second);
  return edges;
}

// Edges in the order a store keeps them: by time, equal times as given.
inline std::vector<RecordEdge> inTimeOrder(std::vector<RecordEdge> edges) {
  std::stable_sort(edges.begin(), edges.end(),
                   [](const RecordEdge& a, const RecordEdge& b) { return a.time < b.time; });
  return edges;
}

// The edges a load gave, in time order: from the store a native load packs
// them into as it reads, or from the records of any other.
inline std::vector<RecordEdge> loadedEdges(const LoadedDataSet& loaded) {
  if (!loaded.prepared.stored) return inTimeOrder(loaded.records.edges);
  return std::vector<RecordEdge>(loaded.prepared.store.edges().begin(), loaded.prepared.store.edges().end());
}

// Each node's neighbour list, in node order.
using Lists = std::vector<std::vector<uint32_t>>;

inline Lists listsOf(const DynamicNetwork& network) {
  Lists lists;
  for (const Node& node : network.nodes()) lists.push_back(node.neighbors);
  return lists;
}

}  // namespace model_test
