#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "ModelTestSupport.h"
#include "TestSupport.h"
#include "model/DynamicNetwork.h"
#include "model/TimeWindow.h"

using dynnet_test::standardErrorOf;
using model_test::listsOf;
using model_test::Lists;

namespace {

// The steps that setTime runs, seen through the repulsion counter, on a
// model without nodes whose repulsion never comes.
int stepsOf(DynamicNetwork& network, double from, double to) {
  network.setTime(from);
  const int before = layoutRepelCounter();
  network.setTime(to);
  return layoutRepelCounter() - before;
}

}  // namespace

TEST(TimeWindow, ActiveEdgesAndNextTimeStampAtEveryKindOfTime) {
  // A = 0, B = 1, C = 2.
  DynamicNetwork network;
  network.addEdgeFrom(0, 1, 10);
  network.addEdgeFrom(0, 2, 10);
  network.addEdgeFrom(1, 2, 20);
  network.addEdgeFrom(1, 2, 20);
  standardErrorOf([&] { network.update(); });
  ASSERT_EQ(network.nodeCount(), 3);
  ASSERT_EQ(network.minTime(), 10.0);

  struct Row {
    double time;
    Lists lists;
    double next;
  };
  const Row rows[] = {
      {5, {{1}, {}, {}}, 10},  // before the first stamp: the first edge alone
      {10, {{1, 2}, {}, {}}, 20},
      {15, {{1, 2}, {}, {}}, 20},
      {20, {{}, {2, 2}, {}}, 10},
      {99, {{}, {2, 2}, {}}, 10},
      {10, {{1, 2}, {}, {}}, 20},  // back in time rebuilds as well
  };
  for (const Row& row : rows) {
    network.setTime(row.time);
    EXPECT_EQ(network.time(), row.time);
    EXPECT_EQ(listsOf(network), row.lists) << "at " << row.time;
    EXPECT_EQ(network.nextTimeInterval(), row.next) << "at " << row.time;
  }

  const auto [first, past] = findEdgeDataFor(network.data(), 15);
  EXPECT_EQ(std::distance(first, past), 2);
  EXPECT_EQ(first, network.data().begin());
  const auto [before, beforePast] = findEdgeDataFor(network.data(), 5);
  EXPECT_EQ(before, network.data().begin());
  EXPECT_EQ(beforePast, network.data().begin());
  EXPECT_EQ(latestStampRange(network.data(), 15), (EdgeRange{0, 2}));
  EXPECT_EQ(latestStampRange(network.data(), 5), (EdgeRange{0, 0}));
}

TEST(TimeWindow, EmptyStoreHasNoActiveEdge) {
  DynamicNetwork network;
  network.nodes() = {Node(0, 0), Node(1, 1)};
  network.setTime(5);
  EXPECT_EQ(listsOf(network), (Lists{{}, {}}));
  EXPECT_EQ(network.nextTimeInterval(), network.minTime());
  const auto [first, past] = findEdgeDataFor(network.data(), 5);
  EXPECT_EQ(first, network.data().end());
  EXPECT_EQ(past, network.data().end());
}

TEST(TimeWindow, ForwardRunsTenOrElevenStepsWhateverTheGap) {
  DynamicNetwork network;
  network.setRepelFrameSkip(INT_MAX);
  const double justBelow = 1100000001.0 - 4 * std::ldexp(1.0, -22);
  struct Case {
    double from, to;
    int steps;
  };
  const Case cases[] = {
      {0.0, 1.0, 11},      // the tenth running sum falls just short of 1.0
      {100.0, 100.1, 10},
      {100.0, 86500.0, 10},  // a day, the same ten steps
      {100.0, 100.0, 0},
      {100.0, 50.0, 0},
      {justBelow, 1100000001.0, 1},  // a tenth of the gap is lost in rounding
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stepsOf(network, c.from, c.to), c.steps) << c.from << " -> " << c.to;
    EXPECT_EQ(network.time(), c.to);
  }
}

TEST(TimeWindow, StepsSeeTheEdgesOfTheTimeBeingLeft) {
  DynamicNetwork network;
  network.addEdgeFrom(0, 1, 10);
  network.addEdgeFrom(1, 0, 20);
  standardErrorOf([&] { network.update(); });
  network.nodes()[0] = Node(0, 0);
  network.nodes()[1] = Node(10, 0);
  network.setTime(10);
  network.setTime(20);
  // The steps pulled along 0 -> 1, the edge of time 10: the source's force
  // is clamped, the target's is not. Only then are the lists rebuilt.
  EXPECT_EQ(std::fabs(network.nodes()[0].forceX), 1.0f);
  EXPECT_GT(std::fabs(network.nodes()[1].forceX), 1.0f);
  EXPECT_EQ(listsOf(network), (Lists{{}, {0}}));
}

TEST(TimeWindow, EdgesNamingMissingNodesStayOutOfTheLists) {
  DynamicNetwork network;
  network.addEdgeFrom(0, 0, 10);
  standardErrorOf([&] { network.update(); });  // one node
  network.addEdgeFrom(0, 5, 10);
  network.addEdgeFrom(-3, 0, 10);
  network.addEdgeFrom(0, -1, 10);
  network.addEdgeFrom(9, 9, 20);
  network.setTime(10);
  EXPECT_EQ(listsOf(network), (Lists{{0}}));
  network.setTime(25);
  EXPECT_EQ(listsOf(network), (Lists{{}}));
  network.setTime(1);
  EXPECT_EQ(listsOf(network), (Lists{{0}}));
}

TEST(TimeWindow, NonFiniteTimesNeitherHangNorCrash) {
  DynamicNetwork network;
  network.addEdgeFrom(0, 1, 10);
  standardErrorOf([&] { network.update(); });
  for (double t : {double(INFINITY), -double(INFINITY), double(NAN), 15.0}) {
    network.setTime(t);
    (void)network.nextTimeInterval();
  }
  EXPECT_EQ(network.time(), 15.0);
}

// Windows long enough to be checked in several parts on the pool, each
// differing from the one before in a single entry near its end: one target,
// then one edge naming no node (same length, but it stays out), then back.
// Whatever the parts find, the lists are those of the plain grouping.
TEST(TimeWindow, LongWindowsThatDifferInOneEntryAreRebuiltWhole) {
  constexpr uint32_t kNodes = 500;
  constexpr size_t kLength = 70000;
  std::vector<std::pair<int32_t, int32_t>> base(kLength);
  uint32_t seed = 7;
  for (auto& [source, target] : base) {
    seed = seed * 1664525u + 1013904223u;
    source = static_cast<int32_t>((seed >> 8) % kNodes);
    seed = seed * 1664525u + 1013904223u;
    target = static_cast<int32_t>((seed >> 8) % kNodes);
  }
  std::vector<std::vector<std::pair<int32_t, int32_t>>> windows{base, base, base, base};
  windows[1][kLength - 3].second = (windows[1][kLength - 3].second + 1) % kNodes;
  windows[2] = windows[1];
  windows[2][kLength - 2].first = static_cast<int32_t>(kNodes);
  windows[3] = windows[1];
  EdgeStore data;
  for (size_t w = 0; w < windows.size(); ++w) {
    for (const auto& edge : windows[w]) data.emplace(static_cast<double>(w + 1), edge);
  }
  auto plainLists = [&](size_t w) {
    Lists lists(kNodes);
    for (const auto& [source, target] : windows[w]) {
      if (source >= 0 && target >= 0 && source < static_cast<int32_t>(kNodes) &&
          target < static_cast<int32_t>(kNodes)) {
        lists[static_cast<size_t>(source)].push_back(static_cast<uint32_t>(target));
      }
    }
    return lists;
  };
  auto nodeLists = [](const std::vector<Node>& nodes) {
    Lists lists;
    for (const Node& node : nodes) lists.push_back(node.neighbors);
    return lists;
  };

  WorkerPool pool(4);
  std::vector<Node> nodes(kNodes, Node(0, 0));
  ActiveWindow window;
  for (size_t w : {0, 0, 1, 2, 3, 3, 0}) {
    if (w == 3) nodes[17].neighbors.assign(3, 1);  // by hand: the same window puts it back
    rebuildNeighbors(nodes, data, static_cast<double>(w + 1), window, nullptr, pool);
    ASSERT_EQ(nodeLists(nodes), plainLists(w)) << "window " << w;
  }
}
