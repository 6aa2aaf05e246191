// The time window of a length above one stamp, the node rules and the
// placement beside the first partner, each checked against a fresh count
// straight from the edges.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "ModelTestSupport.h"
#include "TestSupport.h"
#include "model/DynamicNetwork.h"
#include "model/TimeWindow.h"

using dynnet_test::standardErrorOf;
using model_test::listsOf;
using model_test::Lists;

namespace {

// Whether an edge at `time` is active at t for a window of `length`, read
// straight from the definition. Length 0 is the latest stamp not later
// than t (worked out by the caller).
bool inWindow(double time, double t, double length) {
  if (length == kWholePast) return time <= t;
  return time > t - length && time <= t;
}

struct Fresh {
  EdgeRange range;
  Lists lists;
  std::vector<bool> seen, active;
};

// What a scan of the whole store gives at t.
Fresh freshScan(const DynamicNetwork& network, double t, double length) {
  const EdgeSpan edges = network.data().edges();
  const size_t count = network.nodes().size();
  Fresh fresh;
  fresh.lists.resize(count);
  fresh.seen.assign(count, false);
  fresh.active.assign(count, false);
  std::vector<size_t> members;
  if (length > 0.0) {
    for (size_t e = 0; e < edges.size(); ++e) {
      if (inWindow(edges[e].time, t, length)) members.push_back(e);
    }
  } else {
    double key = NAN;
    for (const RecordEdge& edge : edges) {
      if (edge.time <= t) key = edge.time;
    }
    for (size_t e = 0; e < edges.size(); ++e) {
      if (edges[e].time == key) members.push_back(e);
    }
    if (members.empty() && !edges.empty() && !std::isnan(t)) members.push_back(0);
  }
  if (!members.empty()) {
    fresh.range = EdgeRange{members.front(), members.back() + 1};
    EXPECT_EQ(members.size(), fresh.range.size()) << "the active edges are one run";
  } else if (length > 0.0) {
    // An empty window stands where the edges up to t end.
    const auto upTo = static_cast<size_t>(std::count_if(
        edges.begin(), edges.end(), [t](const RecordEdge& edge) { return !(t < edge.time); }));
    fresh.range = EdgeRange{upTo, upTo};
  }
  for (size_t e : members) {
    const RecordEdge& edge = edges[e];
    if (!namesNodes(edge, count)) continue;
    fresh.lists[static_cast<size_t>(edge.source)].push_back(static_cast<uint32_t>(edge.target));
    fresh.active[static_cast<size_t>(edge.source)] = true;
    fresh.active[static_cast<size_t>(edge.target)] = true;
  }
  for (size_t e = 0; e < fresh.range.past; ++e) {
    if (!namesNodes(edges[e], count)) continue;
    fresh.seen[static_cast<size_t>(edges[e].source)] = true;
    fresh.seen[static_cast<size_t>(edges[e].target)] = true;
  }
  return fresh;
}

size_t countOf(const std::vector<bool>& flags) {
  return static_cast<size_t>(std::count(flags.begin(), flags.end(), true));
}

}  // namespace

// Random stores (times that repeat, self-loops, an edge naming no node),
// random window lengths and node rules, and random moves: ticks forward,
// small steps back, seeks anywhere and past either end. After every move
// the lists, the active range and the shown nodes are those of a fresh
// scan.
TEST(ActiveWindow, EveryMoveGivesWhatAFreshScanGives) {
  std::mt19937 random(20260525);
  for (int round = 0; round < 12; ++round) {
    DynamicNetwork network;
    network.setRepelFrameSkip(1 << 30);
    const int nodes = 3 + static_cast<int>(random() % 30);
    const int edges = 1 + static_cast<int>(random() % 300);
    double time = 1000.0;
    for (int e = 0; e < edges; ++e) {
      if (random() % 3 != 0) time += static_cast<double>(random() % 50) / 4.0;
      network.addEdgeFrom(static_cast<int32_t>(random() % nodes),
                          static_cast<int32_t>(random() % nodes), time);
    }
    standardErrorOf([&] { network.update(); });
    if (round % 4 == 1) network.addEdgeFrom(0, nodes + 5, time - 1.0);  // names no node
    const double span = network.maxTime() - network.minTime();
    const double lengths[] = {0.0, 0.25, 3.0, span / 7.0 + 0.5, span * 2.0 + 1.0, kWholePast};
    const NodeLifeRule rules[] = {NodeLifeRule::kAll, NodeLifeRule::kSeen, NodeLifeRule::kActive};
    double t = network.minTime();
    for (int move = 0; move < 400; ++move) {
      if (move % 50 == 0) {
        network.setTimeWindow(lengths[random() % std::size(lengths)]);
        network.setNodeLife(rules[random() % std::size(rules)]);
      }
      switch (random() % 6) {
        case 0:
        case 1:
          t += 0.1 * static_cast<double>(random() % 20);  // a tick or a few
          break;
        case 2:
          t -= 0.1 * static_cast<double>(random() % 30);
          break;
        case 3:  // a seek anywhere, ends included
          t = network.minTime() - 5.0 +
              (span + 10.0) * static_cast<double>(random() % 1001) / 1000.0;
          break;
        case 4:  // onto a stamp exactly
          t = network.data().edges()[random() % network.data().size()].time;
          break;
        default:
          t += 0.5 * static_cast<double>(random() % 100);
      }
      network.setTime(t);
      const double length = network.timeWindow();
      const Fresh fresh = freshScan(network, t, length);
      ASSERT_EQ(network.activeEdgeRange(), fresh.range)
          << "round " << round << " move " << move << " t " << t << " length " << length;
      ASSERT_EQ(listsOf(network), fresh.lists) << "round " << round << " move " << move;
      const NodeLifeRule rule = network.nodeLife();
      const std::vector<bool>* shown = rule == NodeLifeRule::kSeen     ? &fresh.seen
                                       : rule == NodeLifeRule::kActive ? &fresh.active
                                                                       : nullptr;
      for (int v = 0; v < network.nodeCount() + 1; ++v) {
        const bool expected = v < network.nodeCount() && (shown ? bool((*shown)[static_cast<size_t>(v)]) : true);
        ASSERT_EQ(network.nodeShown(v), expected)
            << "node " << v << " round " << round << " move " << move << " rule "
            << nodeLifeRuleText(rule) << " length " << length << " t " << t << " range "
            << fresh.range.first << "," << fresh.range.past;
      }
      ASSERT_EQ(network.shownNodeCount(),
                shown ? countOf(*shown) : static_cast<size_t>(network.nodeCount()));
    }
  }
}

TEST(ActiveWindow, LengthsAndRulesOnASmallLog) {
  // A = 0, B = 1, C = 2, D = 3.
  DynamicNetwork network;
  network.addEdgeFrom(0, 1, 100);
  network.addEdgeFrom(1, 2, 200);
  network.addEdgeFrom(2, 0, 200);
  network.addEdgeFrom(3, 3, 400);
  standardErrorOf([&] { network.update(); });
  network.setNodeLife(NodeLifeRule::kSeen);
  struct Row {
    double length, time;
    Lists lists;
    EdgeRange range;
    std::vector<bool> seen;
  };
  const Row rows[] = {
      {0, 150, {{1}, {}, {}, {}}, {0, 1}, {true, true, false, false}},
      {150, 250, {{1}, {2}, {0}, {}}, {0, 3}, {true, true, true, false}},
      {100, 300, {{}, {}, {}, {}}, {3, 3}, {true, true, true, false}},  // (200, 300]: 200 has left
      {100, 299, {{}, {2}, {0}, {}}, {1, 3}, {true, true, true, false}},
      {100, 350, {{}, {}, {}, {}}, {3, 3}, {true, true, true, false}},
      {kWholePast, 99, {{}, {}, {}, {}}, {0, 0}, {false, false, false, false}},
      {kWholePast, 400, {{1}, {2}, {0}, {3}}, {0, 4}, {true, true, true, true}},
      {1e9, 150, {{1}, {}, {}, {}}, {0, 1}, {true, true, false, false}},  // longer than the span
  };
  for (const Row& row : rows) {
    network.setTimeWindow(row.length);
    network.setTime(row.time);
    const Fresh fresh = freshScan(network, row.time, row.length);
    EXPECT_EQ(network.activeEdgeRange(), fresh.range) << row.length << " at " << row.time;
    EXPECT_EQ(listsOf(network), fresh.lists) << row.length << " at " << row.time;
    for (int v = 0; v < 4; ++v) EXPECT_EQ(network.nodeShown(v), fresh.seen[static_cast<size_t>(v)]);
  }
  network.setTimeWindow(100);
  network.setTime(300);
  EXPECT_TRUE(network.activeEdgeRange().empty());
  network.setNodeLife(NodeLifeRule::kActive);
  EXPECT_EQ(network.shownNodeCount(), 0u);
  network.setTime(400);
  EXPECT_EQ(network.shownNodeCount(), 1u);  // D's edge to itself
  EXPECT_TRUE(network.nodeShown(3));
  EXPECT_FALSE(network.nodeShown(4));
  EXPECT_FALSE(network.nodeShown(-1));
}

TEST(ActiveWindow, AStoreOfOneStampAndAnEmptyStore) {
  DynamicNetwork network;
  for (int i = 0; i < 5; ++i) network.addEdgeFrom(i, (i + 1) % 5, 50);
  standardErrorOf([&] { network.update(); });
  for (double length : {0.0, 1.0, kWholePast}) {
    network.setTimeWindow(length);
    network.setTime(50);
    EXPECT_EQ(network.activeEdgeRange(), (EdgeRange{0, 5})) << length;
    network.setTime(49);
    EXPECT_EQ(network.activeEdgeRange().size(), length == 0.0 ? 1u : 0u) << length;
  }
  DynamicNetwork empty;
  empty.setTimeWindow(kWholePast);
  empty.setNodeLife(NodeLifeRule::kSeen);
  empty.setTime(10);
  EXPECT_TRUE(empty.activeEdgeRange().empty());
  EXPECT_EQ(empty.shownNodeCount(), 0u);
}

// A new node goes beside the partner its first edge names, when that one
// was there before; a pair that both appear at their first edge keeps its
// places, and nothing moves with the rule all or the placement keep.
TEST(ActiveWindow, NewNodesJoinTheirFirstPartner) {
  auto make = [](NodeLifeRule rule, NewNodePlacement placement) {
    auto network = std::make_unique<DynamicNetwork>();
    network->addEdgeFrom(0, 1, 10);  // both new: they stay where they are
    network->addEdgeFrom(2, 0, 20);  // 2 goes beside 0
    network->addEdgeFrom(1, 3, 20);  // 3 beside 1
    srandom(3);
    standardErrorOf([&] { network->update(); });
    network->setNodeLife(rule);
    network->setPlaceNew(placement);
    network->setTimeWindow(5);
    network->setSpringConstant(0.0f);
    network->setRepelFrameSkip(1 << 30);
    return network;
  };
  auto apart = [](const DynamicNetwork& network, size_t a, size_t b) {
    const Node& n = network.nodes()[a];
    const Node& p = network.nodes()[b];
    return std::max(std::fabs(n.x - p.x), std::fabs(n.y - p.y));
  };
  auto near = make(NodeLifeRule::kSeen, NewNodePlacement::kNear);
  near->setTime(15);
  EXPECT_GT(apart(*near, 0, 1), 0.05f);
  near->setTime(25);
  EXPECT_LE(apart(*near, 2, 0), 0.01f);
  EXPECT_LE(apart(*near, 3, 1), 0.01f);
  EXPECT_GT(apart(*near, 2, 0), 0.0f) << "offset by a draw";
  // The placed node carries no movement: with no force and no push the
  // next steps leave it where it is.
  const float x2 = near->nodes()[2].x;
  near->setTime(25.5);
  EXPECT_EQ(near->nodes()[2].x, x2);

  for (auto [rule, placement] : {std::pair{NodeLifeRule::kAll, NewNodePlacement::kNear},
                                 std::pair{NodeLifeRule::kActive, NewNodePlacement::kKeep}}) {
    auto kept = make(rule, placement);
    kept->setTime(15);
    kept->setTime(25);
    EXPECT_GT(apart(*kept, 2, 0), 0.05f);
    EXPECT_GT(apart(*kept, 3, 1), 0.05f);
  }
}

// Moves of many thousand edges at once, forward and back, for lists that
// shrink, grow and empty: the lists must be those a fill from the new
// window gives.
TEST(ActiveWindow, BigMovesGiveTheListsOfAFreshFill) {
  std::mt19937 random(4096);
  const int nodes = 700;
  std::vector<RecordEdge> records;
  for (int e = 0; e < 40000; ++e) {
    // Now and then an edge naming no node, and a busy source.
    const auto source = static_cast<int32_t>(e % 9 == 0 ? 3 : random() % nodes);
    const auto target = static_cast<int32_t>(e % 101 == 0 ? nodes + 2 : random() % nodes);
    records.push_back(RecordEdge{static_cast<double>(e), source, target});
  }
  const EdgeStore store(std::move(records));
  std::vector<Node> held(nodes, Node(0, 0));
  SlidingWindow window;
  double t = 15000.0;
  const double length = 12000.0;
  for (int move = 0; move < 60; ++move) {
    t = std::clamp(t + std::uniform_real_distribution<double>(-14000.0, 14000.0)(random), -3000.0, 43000.0);
    const EdgeRange expected = activeRangeAt(store, t, length);
    Lists fresh(nodes);
    for (size_t e = expected.first; e < expected.past; ++e) {
      const RecordEdge& edge = store.edges()[e];
      if (namesNodes(edge, nodes)) fresh[static_cast<size_t>(edge.source)].push_back(static_cast<uint32_t>(edge.target));
    }
    ASSERT_EQ(window.moveTo(held, store, t, length), expected) << "move " << move;
    Lists lists;
    for (const Node& node : held) lists.push_back(node.neighbors);
    ASSERT_EQ(lists, fresh) << "move " << move << " at " << t;
  }
}
