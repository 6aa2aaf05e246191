#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "model/EdgeStore.h"
#include "model/Node.h"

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

// Fills the neighbour lists of `nodes` with the targets of the edges active
// at t, in store order: the window's edges, or before the first time stamp
// the store's first edge alone. Edges naming an id without a node stay out.
// `listed`, when given, names every node whose list may be non-empty now
// (the step lists' sources); only those are cleared first.
void rebuildNeighbors(std::vector<Node>& nodes, const EdgeStore& data, double t,
                      const std::vector<uint32_t>* listed);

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
