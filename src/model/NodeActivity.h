#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "model/EdgeStore.h"

class WorkerPool;

// How active each node is at the model's time, read from its active edges:
// what sizes, colours and labels nodes by activity, and what the details of
// a selected node tell.

struct NodeActivity {
  // Per node id: the active edges it is an end of (both ends count, so a
  // loop counts twice), and the time of the latest of them (-infinity for a
  // node with none).
  std::vector<uint32_t> activeEdges;
  std::vector<double> lastActive;
  uint32_t mostActiveEdges = 0;  // the largest count of any node

  static constexpr double kNever = -std::numeric_limits<double>::infinity();
};

// Counts the active edges into `activity`, sized for `nodeCount` nodes
// (its vectors are reused, so a frame allocates nothing once they are
// large enough). Ends at or past `nodeCount`, or negative, are passed over.
void countActivity(EdgeSpan active, size_t nodeCount, NodeActivity& activity);

// The `count` nodes with the most active edges, most first (ties: the
// smaller id first), among those `shown` marks (an empty `shown`: all) and
// with at least one active edge. Costs nothing for a count of 0.
std::vector<int32_t> busiestNodes(const NodeActivity& activity, std::span<const uint8_t> shown,
                                  size_t count);

// What the details of one node say: its edges in all and now, when it was
// first and last seen in the whole data set, and the partners it has the
// most edges with (in either direction), most first.
struct NodeStory {
  int32_t id = -1;
  size_t edgesInAll = 0;
  size_t activeNow = 0;
  double firstSeen = NodeActivity::kNever;  // kNever: no edge at all
  double lastSeen = NodeActivity::kNever;
  std::vector<std::pair<int32_t, size_t>> topPartners;  // (partner, edges)
};

// Reads the story of node `id` from every edge of the data set (`all`, in
// time order) and the active ones; at most `partners` partners. With a
// pool, the edges are read in parts on it (the same story).
NodeStory nodeStory(EdgeSpan all, EdgeSpan active, int32_t id,
                    size_t partners = 5, WorkerPool* pool = nullptr);
