#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/EdgeStore.h"
#include "model/TimeWindow.h"

// Which nodes are shown at a time.
//
// - all: every node, always (the program's rule from the start).
// - seen: a node from the time of its first edge on: shown once the
//   active edges reach as far as its first edge in the store.
// - active: only nodes that an active edge names.
//
// A node not shown is neither drawn nor picked; it still moves by the
// layout's rules. Going back in time hides nodes again. Only edges that
// name two nodes count (as for the neighbour lists).
enum class NodeLifeRule { kAll, kSeen, kActive };

// Where a node goes when it is shown for the first time on a move forward:
// kKeep leaves it where the layout has it (the program's rule); kNear puts
// it beside the first partner its first edge names, if that one was shown
// before (see NodeLife::appearing).
enum class NewNodePlacement { kKeep, kNear };

// "all", "seen", "active"; none for any other text.
std::optional<NodeLifeRule> nodeLifeRuleFromText(std::string_view text);
std::string nodeLifeRuleText(NodeLifeRule rule);
// "keep" (also "random", the default's old name), "near".
std::optional<NewNodePlacement> newNodePlacementFromText(std::string_view text);
std::string newNodePlacementText(NewNodePlacement placement);

// The shown nodes, kept as the active range moves. What it needs of the
// store (each node's first edge, the nodes in the order of their first
// edges) is worked out once per store, the first time a rule other than
// all or a placement asks for it; after that a move costs the edges that
// enter and leave the window (for active) or nothing (for seen): shown(id)
// is a lookup either way.
class NodeLife {
 public:
  NodeLifeRule rule() const { return rule_; }
  // The store and range are those in force; the counts follow at once.
  void setRule(NodeLifeRule rule, const EdgeStore& data, size_t nodeCount, EdgeRange active);
  // The store changed (a load, an edge added): what was worked out for
  // the old one goes.
  void forget();

  // The active range moved from `from` to `to` on `data` (the range held
  // before a forget counts as empty).
  void move(const EdgeStore& data, size_t nodeCount, EdgeRange from, EdgeRange to);

  bool shown(int32_t id) const;
  // How many nodes are shown now.
  size_t shownCount() const;

  // A node that appears moving forward from `from` to `to`, and the node
  // beside which it goes (or -1): the other end of its first edge, when
  // that one was shown before that edge (its first edge came earlier) and
  // is a node of its own. In the order of their first edges, so that a
  // partner is placed before those placed beside it.
  struct Appearance {
    uint32_t node;
    int32_t partner;
  };
  void appearing(const EdgeStore& data, size_t nodeCount, EdgeRange from, EdgeRange to,
                 std::vector<Appearance>& out);

 private:
  void prepare(const EdgeStore& data, size_t nodeCount);
  void countActive(const EdgeStore& data, EdgeRange range, int delta);

  NodeLifeRule rule_ = NodeLifeRule::kAll;
  bool prepared_ = false;
  size_t nodeCount_ = 0;
  size_t seenPast_ = 0;  // the active range's past end
  // Per node, the index of its first edge (kNever: none).
  std::vector<size_t> firstEdge_;
  // The nodes with an edge, by first edge, and those first edges.
  std::vector<uint32_t> order_;
  std::vector<size_t> orderEdges_;
  // For active: per node, the active edges that name it (a self-loop
  // twice); and how many nodes have any.
  std::vector<uint32_t> degree_;
  size_t activeCount_ = 0;
  bool counting_ = false;
};
