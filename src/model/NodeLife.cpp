/*
 * Decides which nodes are shown as a range of active edges moves over the store. prepare walks the
 * store once and records each node's first edge, which answers the seen rule by comparison with
 * the range's end. The active rule instead keeps a count of active edges per node, started by
 * setRule and adjusted by move for the edges that enter or leave. shown and shownCount read this
 * state, and appearing uses the first edges to list nodes met on a forward move.
 */
#include "model/NodeLife.h"

#include <algorithm>
#include <limits>

namespace {

// Marks a node without a first edge; being the largest index, it is never below seenPast_, so such
// a node is never seen.
constexpr size_t kNever = std::numeric_limits<size_t>::max();

}  // namespace

std::optional<NodeLifeRule> nodeLifeRuleFromText(std::string_view text) {
  if (text == "all") return NodeLifeRule::kAll;
  if (text == "seen") return NodeLifeRule::kSeen;
  if (text == "active") return NodeLifeRule::kActive;
  return std::nullopt;
}

std::string nodeLifeRuleText(NodeLifeRule rule) {
  switch (rule) {
    case NodeLifeRule::kSeen:
      return "seen";
    case NodeLifeRule::kActive:
      return "active";
    case NodeLifeRule::kAll:
      break;
  }
  return "all";
}

std::optional<NewNodePlacement> newNodePlacementFromText(std::string_view text) {
  // "random" is accepted as a second spelling, but newNodePlacementText writes it back as "keep".
  if (text == "keep" || text == "random") return NewNodePlacement::kKeep;
  if (text == "near") return NewNodePlacement::kNear;
  return std::nullopt;
}

std::string newNodePlacementText(NewNodePlacement placement) {
  return placement == NewNodePlacement::kNear ? "near" : "keep";
}

// Leaves rule_ as it is, so that move can rebuild everything under the same rule.
void NodeLife::forget() {
  prepared_ = false;
  counting_ = false;
  firstEdge_.clear();
  order_.clear();
  orderEdges_.clear();
  degree_.clear();
  activeCount_ = 0;
  seenPast_ = 0;
}

void NodeLife::prepare(const EdgeStore& data, size_t nodeCount) {
  // Only the node count is compared, so another store with the same count needs forget() first.
  if (prepared_ && nodeCount_ == nodeCount) return;
  forget();
  nodeCount_ = nodeCount;
  firstEdge_.assign(nodeCount, kNever);
  // One walk in store order: the nodes come out in the order of their
  // first edges, the source of an edge before its target.
  const std::span<const EdgeEnds> edges = data.ends();
  // Stops early once every node has been met. Since e only grows, orderEdges_ comes out sorted, as
  // the binary searches below require.
  for (size_t e = 0; e < edges.size() && order_.size() < nodeCount; ++e) {
    const EdgeEnds& edge = edges[e];
    if (!namesNodes(edge, nodeCount)) continue;
    for (const int32_t id : {edge.source, edge.target}) {
      const auto v = static_cast<size_t>(id);
      // Also keeps a loop from listing its node twice.
      if (firstEdge_[v] != kNever) continue;
      firstEdge_[v] = e;
      order_.push_back(static_cast<uint32_t>(v));
      orderEdges_.push_back(e);
    }
  }
  prepared_ = true;
}

void NodeLife::setRule(NodeLifeRule rule, const EdgeStore& data, size_t nodeCount,
                       EdgeRange active) {
  rule_ = rule;
  if (rule == NodeLifeRule::kAll) {
    counting_ = false;  // moves are not followed meanwhile
    return;
  }
  prepare(data, nodeCount);
  seenPast_ = active.past;
  // Counts already being followed are kept, not added again. If prepare had to start over, forget
  // has cleared counting_ and they are made anew.
  if (rule == NodeLifeRule::kActive && !counting_) {
    degree_.assign(nodeCount, 0);
    activeCount_ = 0;
    counting_ = true;
    countActive(data, active, 1);
  } else if (rule != NodeLifeRule::kActive) {
    // From here move leaves the counts alone, so a later return to the active rule must recount.
    counting_ = false;
  }
}

void NodeLife::countActive(const EdgeStore& data, EdgeRange range, int delta) {
  const std::span<const EdgeEnds> edges = data.ends();
  for (size_t e = range.first; e < range.past && e < edges.size(); ++e) {
    const EdgeEnds& edge = edges[e];
    if (!namesNodes(edge, nodeCount_)) continue;
    for (const int32_t id : {edge.source, edge.target}) {
      uint32_t& degree = degree_[static_cast<size_t>(id)];
      if (delta > 0) {
        // activeCount_ changes only as a degree leaves or reaches 0. A loop raises its node's
        // degree by two and lowers it by two again, so the node is still counted once.
        if (degree++ == 0) ++activeCount_;
      } else if (--degree == 0) {
        --activeCount_;
      }
    }
  }
}

void NodeLife::move(const EdgeStore& data, size_t nodeCount, EdgeRange from, EdgeRange to) {
  if (rule_ == NodeLifeRule::kAll) return;
  if (!prepared_ || nodeCount_ != nodeCount) {
    // Made afresh for this store and these nodes, from the range now.
    forget();
    setRule(rule_, data, nodeCount, to);
    return;
  }
  // The seen rule needs no more than this, in either direction.
  seenPast_ = to.past;
  if (!counting_) return;
  // The edges of `from` that `to` lacks leave, those of `to` that `from`
  // lacks enter: at most two runs each.
  auto part = [](size_t first, size_t past) { return EdgeRange{first, std::max(first, past)}; };
  // `from` must be the range counted so far, or degrees would drop below 0 and wrap. Going from
  // [10, 20) to [15, 25), the first call removes 10 to 14, the last adds 20 to 24, and the two
  // between get empty ranges.
  countActive(data, part(from.first, std::min(from.past, to.first)), -1);
  countActive(data, part(std::max(from.first, to.past), from.past), -1);
  countActive(data, part(to.first, std::min(to.past, from.first)), 1);
  countActive(data, part(std::max(to.first, from.past), to.past), 1);
}

bool NodeLife::shown(int32_t id) const {
  if (id < 0) return false;
  const auto v = static_cast<size_t>(id);
  switch (rule_) {
    case NodeLifeRule::kAll:
      return true;
    case NodeLifeRule::kSeen:
      return v < firstEdge_.size() && firstEdge_[v] < seenPast_;
    case NodeLifeRule::kActive:
      return v < degree_.size() && degree_[v] != 0;
  }
  return true;
}

size_t NodeLife::shownCount() const {
  switch (rule_) {
    case NodeLifeRule::kAll:
      return nodeCount_;
    case NodeLifeRule::kSeen:
      // Counts the nodes whose first edge lies before seenPast_, by binary search instead of a
      // pass over the nodes.
      return static_cast<size_t>(std::lower_bound(orderEdges_.begin(), orderEdges_.end(), seenPast_) -
                                 orderEdges_.begin());
    case NodeLifeRule::kActive:
      return activeCount_;
  }
  return nodeCount_;
}

void NodeLife::appearing(const EdgeStore& data, size_t nodeCount, EdgeRange from, EdgeRange to,
                         std::vector<Appearance>& out) {
  out.clear();
  // A move back, or one that leaves the end in place, makes no node appear.
  if (!(to.past > from.past)) return;
  prepare(data, nodeCount);
  const std::span<const EdgeEnds> edges = data.ends();
  // The nodes whose first edge lies among those the move passed.
  const auto begin = std::lower_bound(orderEdges_.begin(), orderEdges_.end(), from.past);
  const auto end = std::lower_bound(begin, orderEdges_.end(), to.past);
  for (auto it = begin; it != end; ++it) {
    const size_t e = *it;
    const uint32_t v = order_[static_cast<size_t>(it - orderEdges_.begin())];
    const EdgeEnds& edge = edges[e];
    const auto partner =
        static_cast<uint32_t>(static_cast<uint32_t>(edge.source) == v ? edge.target : edge.source);
    // A partner counts only if an earlier edge had it. When both ends first appear on this edge,
    // or the edge is a loop, the node gets -1.
    const bool before = partner != v && firstEdge_[partner] < e;
    out.push_back(Appearance{v, before ? static_cast<int32_t>(partner) : -1});
  }
}
