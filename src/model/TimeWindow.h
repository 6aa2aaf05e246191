#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "model/EdgeStore.h"
#include "model/NeighborLists.h"
#include "model/Node.h"
#include "model/WorkerPool.h"

// The time window: which edges are active at a time, and how the model
// walks forward in time.

// The window at time t is the run of entries whose time stamp is the latest
// one not later than t. These give its first entry and the entry just past
// its last; when t lies before every entry (or the store is empty) both give
// the store's first entry, an empty window.
EdgeStore::const_iterator timestampBefore(const EdgeStore& data, double t);
EdgeStore::const_iterator timestampAfter(const EdgeStore& data, double t);
std::pair<EdgeStore::const_iterator, EdgeStore::const_iterator> findEdgeDataFor(
    const EdgeStore& data, double t);

// The active edges that the last rebuild found, kept so that the next one
// can tell whether anything changed.
struct ActiveWindow {
  // The window's edges in store order, those that name two nodes.
  std::vector<std::pair<uint32_t, uint32_t>> edges;
  NeighborLists lists;  // the same, grouped by source
  std::vector<std::pair<uint32_t, uint32_t>> scratch;  // where a changed window is gathered
};

// Fills the neighbour lists of `nodes` with the targets of the edges active
// at t, in store order: the window's edges, or before the first time stamp
// the store's first edge alone. Edges naming an id without a node stay out.
// `window` holds what the last rebuild found; `held`, when given, is known
// to be what the nodes' lists hold now. Only lists that change are written.
void rebuildNeighbors(std::vector<Node>& nodes, const EdgeStore& data, double t,
                      ActiveWindow& window, const NeighborLists* held,
                      WorkerPool& pool = WorkerPool::shared());

// The earliest time stamp later than `time`, or `minTime` when none is later.
double nextTimeStamp(const EdgeStore& data, double time, double minTime);

// The walk forward from `time` to a later t: ten steps of a tenth of the
// gap, whatever the gap, calling step() before each. The running sum
// usually lands on t after ten; where rounding leaves it just short an
// eleventh runs, and where the tenth is lost in rounding the walk stops.
// `time` is left where the sum ended, not at t.
template <typename Step>
void walkForward(double& time, double t, Step&& step) {
  const double increment = (t - time) / 10.0;
  while (t > time) {
    step();
    const double before = time;
    time += increment;
    if (time == before) break;  // the increment is lost in rounding
  }
}
