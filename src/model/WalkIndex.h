#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/NeighborLists.h"
#include "model/Node.h"
#include "model/WorkerPool.h"

// The layout walk's index of the nodes' lists (see LayoutStep): every edge
// has a number, and every node's force is gathered from its pulls in edge
// order.
//
// Node v's own edges are the entries of its run of `lists`, the first
// lengths[v] of lists.targets[lists.starts[v]] up to lists.starts[v + 1];
// the rest of the run are gaps (target kNoTarget, no pull). An edge's
// number is its place in lists.targets, so numbers grow source by source in
// index order and along each list, as the plain step takes the edges. The
// pulls on node o as a target are the first counts[o] slots of its run in
// `before` (from sources before it) or `after` (from sources after it), in
// edge order; the rest of the run are gaps (no edge, a pull of 0, which
// leaves a force as it is).
//
// build() makes the index from the nodes' lists, with no gaps or with one
// about every gapEvery entries. patch() changes it for lists that changed,
// by the entries that left and entered them: where a run needs room it
// takes the nearest gaps after it, moving the runs between by a little.
// Either way the walk gathers every force through the same operations in
// the same order, so a patched index gives the bits a built one gives.
class WalkIndex {
 public:
  static constexpr uint32_t kNoTarget = 0xFFFFFFFFu;  // a gap of a node's run
  static constexpr uint32_t kAfterBit = 0x80000000u;  // a slot of `after`
  static constexpr uint32_t kNoPull = 0xFFFFFFFFu;    // an edge without a pull

  struct Term {
    double x, y;
  };
  struct TargetPulls {
    std::vector<uint32_t> starts;  // node count + 1: node o's run of slots
    std::vector<uint32_t> counts;  // node o's pulls, the first of its run
    std::vector<uint32_t> nodes;   // by slot: the run's node
    std::vector<uint32_t> edges;   // by slot: the edge number (kNoPull in a gap)
    std::vector<Term> terms;       // by slot: the pull of the current step (0 in a gap)
  };

  NeighborLists lists;            // the runs of own edges and their targets
  std::vector<uint32_t> lengths;  // by node: the entries of its run
  std::vector<uint32_t> sources;  // by edge number: the run's node
  // By edge number: where the edge's pull on its target is, a slot of
  // `before` or (with kAfterBit) of `after`, or kNoPull.
  std::vector<uint32_t> pullSlots;
  TargetPulls before, after;

  size_t nodeCount() const { return lists.nodeCount(); }
  size_t edgeCapacity() const { return lists.targets.size(); }
  // False only when built without gaps and not patched since: then `lists`
  // are exactly the nodes' lists.
  bool gapped() const { return gapped_; }
  // True when `list` is node v's list here (v below nodeCount()).
  bool sameList(size_t v, const std::vector<uint32_t>& list) const {
    if (!gapped_) return lists.sameList(v, list);
    const size_t length = lengths[v];
    if (list.size() != length) return false;
    const uint32_t* entries = list.data();
    const uint32_t* held = lists.targets.data() + lists.starts[v];
    for (size_t i = 0; i < length; ++i) {
      if (entries[i] != held[i]) return false;
    }
    return true;
  }

  // Makes the index of the nodes' lists on the pool; with gapEvery above 0,
  // about one gap in every gapEvery entries of the runs.
  void build(const std::vector<Node>& nodes, WorkerPool& pool, uint32_t gapEvery);
  // Makes the index that of the nodes' lists where the nodes `changed`
  // (any order, each once) differ from it, moving at most about `budget`
  // entries. False when that is not enough or a run finds no room: the
  // index is then left half patched and must be built anew.
  bool patch(const std::vector<Node>& nodes, const std::vector<uint32_t>& changed, size_t budget);
  // The gaps of the runs of own edges and of pulls.
  size_t gaps() const;

 private:
  bool replaceList(uint32_t v, const std::vector<uint32_t>& list);
  void dropPull(uint32_t edge);
  bool addPull(uint32_t target, bool later, uint32_t edge);
  TargetPulls& pullsOf(uint32_t slot) { return (slot & kAfterBit) != 0 ? after : before; }
  void buildPulls(WorkerPool& pool, uint32_t gapEvery);

  bool gapped_ = false;
  size_t budget_ = 0;
  size_t entries_ = 0, pulls_ = 0;        // the entries and pulls held, gaps aside
  std::vector<uint32_t> nextBefore_, nextAfter_;  // filing cursors while the index is made
  std::vector<size_t> partStarts_;                 // by part of a build: its first entry
};
