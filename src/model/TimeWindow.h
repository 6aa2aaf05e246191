#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "model/EdgeStore.h"
#include "model/NeighborLists.h"
#include "model/Node.h"
#include "model/WorkerPool.h"

// The time window: which edges are active at a time, and how the model
// walks forward in time.
//
// The window has a length (DynamicNetwork::timeWindow): 0, the rule the
// program always had, makes the edges of the latest time stamp not later
// than t active; a length D > 0 makes every edge whose time lies in
// (t - D, t] active; an infinite length (kWholePast) every edge up to t.
// Whatever the length, the active edges are one run of the time-ordered
// store: an EdgeRange.

// The window at time t is the run of entries whose time stamp is the latest
// one not later than t (latestStampRange below, by index). These give its
// first entry and the entry just past its last; when t lies before every
// entry (or the store is empty) both give the store's first entry, an empty
// window.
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

// The length of a window that holds every edge up to the time.
inline constexpr double kWholePast = std::numeric_limits<double>::infinity();

// A run of the store's edges by index into EdgeStore::edges(): first up to,
// not including, past.
struct EdgeRange {
  size_t first = 0;
  size_t past = 0;
  size_t size() const { return past - first; }
  bool empty() const { return past == first; }
  bool operator==(const EdgeRange&) const = default;
};

// The window of the latest stamp not later than t, as findEdgeDataFor
// gives it: by index, empty (at 0) when t lies before every edge.
EdgeRange latestStampRange(const EdgeStore& data, double t);

// The active edges at t for a window of `length` seconds, found by
// bisection. Length 0 (or anything that is not above 0): the window of the
// latest stamp as findEdgeDataFor gives it, and before the first stamp the
// store's first edge alone. Above 0: the edges whose time lies in
// (t - length, t]; kWholePast: the edges up to t. A t that is not a number
// gives an empty range for a length above 0.
EdgeRange activeRangeAt(const EdgeStore& data, double t, double length);

// The first index from `hint` on (or before it) whose edge is later than
// `t` (as EdgeStore::upper_bound), searched outward from the hint: a cursor
// that moved k entries costs about 2 log k comparisons.
size_t upperBoundNear(const EdgeStore& data, double t, size_t hint);

// How much of an active edge's line is left as it ages through the window:
// 1 - age / length, with age = t - edgeTime, kept from 0 to 1. No fading
// (1) for a length of 0, of kWholePast, or not a number above 0.
inline float edgeFade(double edgeTime, double t, double length) {
  if (!(length > 0.0) || length == kWholePast) return 1.0f;
  const double left = 1.0 - (t - edgeTime) / length;
  if (!(left > 0.0)) return 0.0f;
  return left < 1.0 ? static_cast<float>(left) : 1.0f;
}

// One entry of an edge whose two ids name nodes of a sequence of `count`:
// such an edge is in the neighbour lists; any other stays out of them.
inline bool namesNodes(const EdgeEnds& edge, size_t count) {
  return edge.source >= 0 && edge.target >= 0 && static_cast<size_t>(edge.source) < count &&
         static_cast<size_t>(edge.target) < count;
}
inline bool namesNodes(const RecordEdge& edge, size_t count) {
  return namesNodes(EdgeEnds{edge.source, edge.target}, count);
}

// The neighbour lists of a window longer than one stamp, kept as the window
// slides: its two ends are cursors into the store, and a move changes the
// lists by the edges that enter and leave, not by the whole window. A move
// forward takes the leaving edges off the front of their sources' lists and
// puts the entering ones at the back (lists stay in store order); a move
// back the other way round. A move that does not overlap the window before
// (a seek), a change of the store or of the nodes, or forget(), fills the
// lists from the new window alone. The lists are always what a fresh fill
// would give.
class SlidingWindow {
 public:
  // Moves the window to t for `length` (above 0) and makes the nodes'
  // lists those of its edges; gives the new range.
  EdgeRange moveTo(std::vector<Node>& nodes, const EdgeStore& data, double t, double length);
  // The next move fills the lists afresh (after a load, an edge added by
  // hand, a change of length or a change of the lists by other hands).
  void forget() { valid_ = false; }
  EdgeRange range() const { return range_; }

 private:
  void fill(std::vector<Node>& nodes, std::span<const EdgeEnds> edges, EdgeRange to);
  // A move forward or back that overlaps the window before.
  void slide(std::vector<Node>& nodes, std::span<const EdgeEnds> edges, EdgeRange from, EdgeRange to,
             bool forward);

  bool valid_ = false;
  EdgeRange range_;
  double length_ = 0.0;
  const EdgeEnds* store_ = nullptr;  // the store's edges when the lists were made
  size_t storeSize_ = 0;
  size_t nodeCount_ = 0;
  // Per node, a count of edges to take off or put on; zero between moves.
  std::vector<uint32_t> counts_;
  std::vector<uint32_t> touched_;  // the nodes counted, while a move runs
};
