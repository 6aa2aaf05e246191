#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/Node.h"
#include "model/WorkerPool.h"

// Every node's neighbour list in one array, node by node in index order:
// node v's list is targets[starts[v]] up to targets[starts[v + 1]]. One
// array is far quicker to walk and to compare than a list per node, and the
// layout walk and the time window pass the lists around in this form,
// writing the nodes' own lists only where they change.
//
// Offsets are 32 bits: a model counts its edges in 32 bits as well.
struct NeighborLists {
  std::vector<uint32_t> starts;  // node count + 1 entries (none without nodes)
  std::vector<uint32_t> targets;

  size_t nodeCount() const { return starts.empty() ? 0 : starts.size() - 1; }
  bool operator==(const NeighborLists&) const = default;

  // Makes these the nodes' own lists, entries as they are.
  void takeFrom(const std::vector<Node>& nodes, WorkerPool& pool);
  // True when `list` is node v's list here (v below nodeCount()).
  bool sameList(size_t v, const std::vector<uint32_t>& list) const {
    const uint32_t first = starts[v];
    const size_t length = starts[v + 1] - first;
    if (list.size() != length) return false;
    // Lists are short (a handful of entries): a plain loop beats a call.
    const uint32_t* entries = list.data();
    for (size_t i = 0; i < length; ++i) {
      if (entries[i] != targets[first + i]) return false;
    }
    return true;
  }
  // Gives every node its list from here, writing only the lists that differ
  // (most of them stay as they are from one time to the next).
  void putInto(std::vector<Node>& nodes, WorkerPool& pool) const;
  // The lists of `nodeCount` nodes that the (source, target) pairs give, in
  // the pairs' order; every source must be below nodeCount.
  void groupBySource(const std::vector<std::pair<uint32_t, uint32_t>>& edges, size_t nodeCount);
};
