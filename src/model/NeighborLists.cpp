#include "model/NeighborLists.h"

#include <algorithm>

namespace {

// Nodes per part of the passes over every node: below a few thousand nodes
// the threads cost more than they save.
constexpr size_t kNodesPerPart = 16384;

}  // namespace

void NeighborLists::takeFrom(const std::vector<Node>& nodes, WorkerPool& pool) {
  // In parts on the pool: each part's entries counted, the parts' offsets
  // summed in order, then each part's starts and entries written.
  const size_t count = nodes.size();
  if (count == 0) {
    starts.clear();
    targets.clear();
    return;
  }
  starts.resize(count + 1);
  const unsigned parts = partsFor(count, kNodesPerPart, pool.threads());
  std::vector<size_t> partStart(size_t{parts} + 1, 0);
  pool.run(parts, [&](unsigned part) {
    const auto [first, past] = partRange(count, parts, part);
    size_t total = 0;
    for (size_t v = first; v < past; ++v) total += nodes[v].neighbors.size();
    partStart[part + 1] = total;
  });
  for (unsigned part = 0; part < parts; ++part) partStart[part + 1] += partStart[part];
  const size_t total = partStart[parts];
  starts[count] = static_cast<uint32_t>(total);
  targets.resize(total);
  pool.run(parts, [&](unsigned part) {
    const auto [first, past] = partRange(count, parts, part);
    size_t at = partStart[part];
    for (size_t v = first; v < past; ++v) {
      starts[v] = static_cast<uint32_t>(at);
      const std::vector<uint32_t>& list = nodes[v].neighbors;
      std::copy(list.begin(), list.end(), targets.begin() + static_cast<std::ptrdiff_t>(at));
      at += list.size();
    }
  });
}

void NeighborLists::putInto(std::vector<Node>& nodes, WorkerPool& pool) const {
  const size_t count = std::min(nodes.size(), nodeCount());
  for (size_t v = count; v < nodes.size(); ++v) nodes[v].neighbors.clear();
  const unsigned parts = partsFor(count, kNodesPerPart, pool.threads());
  pool.run(parts, [&](unsigned part) {
    const auto [first, past] = partRange(count, parts, part);
    for (size_t v = first; v < past; ++v) {
      std::vector<uint32_t>& list = nodes[v].neighbors;
      if (!sameList(v, list)) {
        list.assign(targets.begin() + starts[v], targets.begin() + starts[v + 1]);
      }
    }
  });
}

void NeighborLists::groupBySource(const std::vector<std::pair<uint32_t, uint32_t>>& edges,
                                  size_t nodeCount) {
  // A counting sort by source, stable: each source's targets keep the
  // order of the pairs.
  starts.assign(nodeCount == 0 ? 0 : nodeCount + 1, 0);
  targets.resize(edges.size());
  if (nodeCount == 0) return;
  for (const auto& edge : edges) ++starts[edge.first + 1];
  for (size_t v = 0; v < nodeCount; ++v) starts[v + 1] += starts[v];
  // starts[v] serves as node v's cursor, and so ends at node v + 1's
  // start; shifting back by one entry restores the offsets.
  for (const auto& edge : edges) targets[starts[edge.first]++] = edge.second;
  for (size_t v = nodeCount; v > 0; --v) starts[v] = starts[v - 1];
  starts[0] = 0;
}
