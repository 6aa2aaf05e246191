#pragma once

// Helpers of the model's tests.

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

// Each node's neighbour list, in node order.
using Lists = std::vector<std::vector<uint32_t>>;

inline Lists listsOf(const DynamicNetwork& network) {
  Lists lists;
  for (const Node& node : network.nodes()) lists.push_back(node.neighbors);
  return lists;
}

}  // namespace model_test
