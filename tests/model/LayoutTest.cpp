#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "TestSupport.h"
#include "model/DynamicNetwork.h"

using dynnet_test::standardErrorOf;

namespace {

// A model holding the given nodes as a load leaves them: history equal to
// the positions, no repulsion within the test unless asked for.
struct Layout {
  RepelCounter counter;  // of its own: each test counts from 0
  DynamicNetwork network{counter};

  explicit Layout(std::vector<Node> nodes) {
    network.nodes() = std::move(nodes);
    network.setRepelFrameSkip(INT_MAX);
  }
  Node& node(size_t i) { return network.nodes()[i]; }
};

Node linked(float x, float y, std::vector<uint32_t> neighbors) {
  Node node(x, y);
  node.neighbors = std::move(neighbors);
  return node;
}

}  // namespace

TEST(LayoutStep, WorkedExampleToTheNearestFloat) {
  Layout layout({linked(0, 0, {1}), Node(1, 0)});
  struct Step {
    float force0, force1, x0, x1;
  };
  const Step steps[] = {
      {1.0f, -2.0f, 0.01f, 0.98f},
      {1.0f, -1.94f, 0.022f, 0.9566f},
      {1.0f, -1.8692f, 0.0344f, 0.933228f},
  };
  for (const Step& step : steps) {
    layout.network.advanceNodePositions(0.1);
    EXPECT_FLOAT_EQ(layout.node(0).forceX, step.force0);
    EXPECT_EQ(layout.node(1).forceX, step.force1);
    EXPECT_EQ(layout.node(0).x, step.x0);
    EXPECT_EQ(layout.node(1).x, step.x1);
    EXPECT_EQ(layout.node(0).y, 0.0f);
    EXPECT_EQ(layout.node(1).y, 0.0f);
  }
  EXPECT_EQ(layout.counter.value(), 3);
}

TEST(LayoutStep, SpringsMixSingleAndDoublePrecisionAsWritten) {
  // Positions where the double-precision update of the target and the
  // single-precision update of the source round differently.
  Layout layout({linked(0.1f, 0.3f, {1}), Node(0.7f, 0.2f)});
  layout.network.setSpringConstant(0.3f);
  layout.network.advanceNodePositions(0.1);

  const float dx = 0.7f - 0.1f, dy = 0.2f - 0.3f;
  const float d = std::sqrt(dx * dx + dy * dy);
  const float ux = dx / d, uy = dy / d;
  const float sourceX = (d * ux) * 0.3f, sourceY = (d * uy) * 0.3f;
  const float targetX = static_cast<float>(0.0 - double(ux) * double(d) * double(0.3f));
  const float targetY = static_cast<float>(0.0 - double(uy) * double(d) * double(0.3f));
  EXPECT_EQ(layout.node(0).forceX, sourceX);
  EXPECT_EQ(layout.node(0).forceY, sourceY);
  EXPECT_EQ(layout.node(1).forceX, targetX);
  EXPECT_EQ(layout.node(1).forceY, targetY);
  EXPECT_EQ(layout.node(1).x, static_cast<float>(double(0.7f) + (0.0 + double(targetX) * 0.1 * 0.1)));
}

TEST(LayoutStep, CloseEndsStopTheWholeStepButCoincidentOnesAreSkipped) {
  // 0.0005 apart: the step ends in the springs.
  Layout close({linked(0, 0, {1}), Node(0.0005f, 0), linked(0.5f, 0.5f, {0})});
  close.network.advanceNodePositions(0.1);
  EXPECT_EQ(close.node(0).x, 0.0f);
  EXPECT_EQ(close.node(1).x, 0.0005f);
  EXPECT_EQ(close.node(2).x, 0.5f);
  EXPECT_EQ(close.counter.value(), 0);

  // 0.00005 apart: that edge gives no force, the rest of the step runs.
  Layout coincident({linked(0, 0, {1, 0}), Node(0.00005f, 0), linked(1, 0, {0})});
  coincident.network.advanceNodePositions(0.1);
  EXPECT_EQ(coincident.node(1).forceX, 0.0f);
  EXPECT_FLOAT_EQ(coincident.node(0).forceX, 2.0f);  // target of node 2's edge, unclamped
  EXPECT_EQ(coincident.counter.value(), 1);
  EXPECT_EQ(coincident.network.prevNodes()[2].x, 1.0f);
  EXPECT_FLOAT_EQ(coincident.node(2).x, 1.0f - 0.01f);
}

TEST(LayoutStep, OnlyTheSourceIsClampedAfterEachEntry) {
  Layout layout({
      linked(0, 0, {1, 2}), Node(0.4f, 0), Node(0.4f, 0),             // two pulls of 0.8
      Node(1, 5), linked(0.75f, 5, {3}), linked(0.75f, 5, {3}), linked(0.75f, 5, {3}),
  });
  layout.network.advanceNodePositions(0.1);
  EXPECT_EQ(layout.node(0).forceX, 1.0f);
  EXPECT_FLOAT_EQ(layout.node(3).forceX, -1.5f);
}

TEST(LayoutStep, NegativeTimeDeltaChangesNothing) {
  Layout layout({linked(0, 0, {1}), Node(1, 0)});
  layout.network.advanceNodePositions(-0.1);
  EXPECT_EQ(layout.node(0).x, 0.0f);
  EXPECT_EQ(layout.node(0).forceX, 0.0f);
  EXPECT_EQ(layout.counter.value(), 0);
}

TEST(LayoutStep, RepulsionComesEveryFrameSkipPlusOneStepsFromACentroidTakenBeforeIt) {
  Layout layout({Node(0, 0), Node(1, 0), Node(0.5f, 0)});
  layout.network.setRepelFrameSkip(20);
  layout.network.setRepelForce(0.25f);
  for (int step = 1; step <= 20; ++step) layout.network.advanceNodePositions(0.1);
  EXPECT_EQ(layout.counter.value(), 20);
  EXPECT_EQ(layout.node(0).x, 0.0f);

  layout.network.advanceNodePositions(0.1);  // step 21 pushes
  EXPECT_EQ(layout.counter.value(), 0);
  // Each end moves 0.25 away from the centroid 0.5, plus 0.2 of that push as
  // momentum within the same step; the node on the centroid stays.
  EXPECT_FLOAT_EQ(layout.node(0).x, -0.25f - 0.05f);
  EXPECT_FLOAT_EQ(layout.node(1).x, 1.25f + 0.05f);
  EXPECT_EQ(layout.node(2).x, 0.5f);

  for (int step = 22; step <= 41; ++step) layout.network.advanceNodePositions(0.1);
  EXPECT_EQ(layout.counter.value(), 20);
  layout.network.advanceNodePositions(0.1);  // step 42
  EXPECT_EQ(layout.counter.value(), 0);

  // Lowering the skip below the counter makes the very next step push.
  for (int step = 0; step < 15; ++step) layout.network.advanceNodePositions(0.1);
  layout.network.setRepelFrameSkip(5);
  layout.network.advanceNodePositions(0.1);
  EXPECT_EQ(layout.counter.value(), 0);

  layout.network.setRepelFrameSkip(0);
  for (int step = 0; step < 3; ++step) {
    layout.network.advanceNodePositions(0.1);
    EXPECT_EQ(layout.counter.value(), 0);
  }
}

TEST(LayoutStep, ResetScattersXThenYAndLeavesHistoryForTheOvershoot) {
  RepelCounter counter;
  DynamicNetwork network(counter);
  network.nodes() = {linked(5, 5, {1}), Node(6, 6)};
  network.advanceNodePositions(0.1);  // history now holds the nodes
  const std::vector<Point> history = network.prevNodes();
  const float forceX = network.nodes()[0].forceX;
  network.setInitRegion(Rect{{10, 20}, {2, 4}});

  srandom(1234);
  network.resetPositions();
  srandom(1234);
  for (const Node& node : network.nodes()) {
    const float x = 10.0f + getRandom(2.0f);
    const float y = 20.0f + getRandom(4.0f);
    EXPECT_EQ(node.x, x);
    EXPECT_EQ(node.y, y);
    EXPECT_GE(node.x, 10.0f);
    EXPECT_LE(node.x, 12.0f);
  }
  EXPECT_EQ(network.nodes()[0].neighbors, std::vector<uint32_t>{1});
  EXPECT_EQ(network.nodes()[0].forceX, forceX);
  EXPECT_EQ(network.prevNodes()[0].x, history[0].x);

  // Without springs and pushes, the next step carries 0.2 of the jump from
  // the position of the step before.
  network.nodes()[0].neighbors.clear();
  network.setRepelFrameSkip(INT_MAX);
  const Point before{network.nodes()[1].x, network.nodes()[1].y};
  const Point previous = network.prevNodes()[1];
  network.advanceNodePositions(0.1);
  EXPECT_FLOAT_EQ(network.nodes()[1].x, before.x + (before.x - previous.x) * 0.2f);
}

TEST(LayoutStep, ResetBringsBackALayoutThatBlewUp) {
  Layout layout({linked(0, 0, {1}), Node(1, 0), Node(0.5f, 0.5f)});
  layout.network.setSpringConstant(INFINITY);
  for (int step = 0; step < 4; ++step) layout.network.advanceNodePositions(0.1);
  ASSERT_FALSE(std::isfinite(layout.node(1).x));
  ASSERT_FALSE(std::isfinite(layout.network.prevPrevNodes()[1].x));

  layout.network.setSpringConstant(2.0f);
  const float untouched = layout.network.prevNodes()[2].x;  // never blew up
  layout.network.resetPositions();
  EXPECT_EQ(layout.network.prevNodes()[2].x, untouched);
  for (int step = 0; step < 10; ++step) layout.network.advanceNodePositions(0.1);
  for (const Node& node : layout.network.nodes()) {
    EXPECT_TRUE(std::isfinite(node.x) && std::isfinite(node.y));
  }
}

TEST(LayoutStep, NeighborIndicesWithoutANodeAreIgnored) {
  Layout layout({linked(0, 0, {7, 1, UINT32_MAX}), Node(1, 0)});
  layout.network.advanceNodePositions(0.1);
  EXPECT_EQ(layout.node(0).forceX, 1.0f);
  EXPECT_EQ(layout.network.prevNodes().size(), 2u);
}

TEST(LayoutStep, NoNodesOnlyAdvancesTheCounter) {
  // A model made without a counter of its own counts on the shared one.
  DynamicNetwork network;
  network.setRepelFrameSkip(INT_MAX);
  const int32_t before = layoutRepelCounter();
  network.advanceNodePositions(0.1);
  network.advanceNodePositions(0.1);
  EXPECT_EQ(layoutRepelCounter(), before + 2);
  EXPECT_EQ(RepelCounter::shared().value(), before + 2);
  EXPECT_TRUE(network.prevNodes().empty());
}

TEST(LayoutStep, TheWalkOfSetTimeStepsExactlyAsPlainSteps) {
  // setTime walks on the lists flattened into one array; the same steps on
  // the nodes' own lists must give the very same bits, pushes included.
  auto bits = [](float value) { return std::bit_cast<uint32_t>(value); };
  auto same = [&](const Point& a, const Point& b) {
    return bits(a.x) == bits(b.x) && bits(a.y) == bits(b.y);
  };
  std::vector<Node> many;
  for (uint32_t i = 0; i < 12; ++i) {
    many.push_back(linked(0.1f * static_cast<float>(i), 0.37f * static_cast<float>(i % 5),
                          {(i + 1) % 12, (i + 5) % 12, (i * 7) % 12}));
  }
  many[4].neighbors.clear();  // a node without a list between sources
  struct Graph {
    const char* what;
    std::vector<Node> nodes;
  };
  const Graph graphs[] = {
      {"one edge", {linked(0, 0, {1}), Node(1, 0)}},
      {"self-loops", {linked(0.2f, 0.3f, {0, 1}), linked(0.9f, 0.1f, {1, 0}), Node(0.5f, 0.8f)}},
      {"entries without a node",
       {linked(0, 0, {7, 1, UINT32_MAX}), linked(1, 0.5f, {UINT32_MAX, 0}), Node(0.3f, 0.9f)}},
      {"lists read ahead into the next sources'", many},
      {"ends close enough to stop the step", {linked(0, 0, {1}), Node(0.0005f, 0), Node(1, 1)}},
  };
  for (const Graph& graph : graphs) {
    SCOPED_TRACE(graph.what);
    RepelCounter walkedCount, steppedCount;
    DynamicNetwork walked(walkedCount), stepped(steppedCount);
    for (DynamicNetwork* network : {&walked, &stepped}) {
      network->nodes() = graph.nodes;
      network->setRepelFrameSkip(3);
      network->setRepelForce(0.01f);
    }
    walked.setTime(10.0);  // ten steps of 1.0 from 0: the sums are exact
    for (int step = 0; step < 10; ++step) stepped.advanceNodePositions(0.1);

    EXPECT_EQ(walkedCount.value(), steppedCount.value());
    ASSERT_EQ(walked.nodeCount(), stepped.nodeCount());
    for (size_t i = 0; i < graph.nodes.size(); ++i) {
      const Node& a = walked.nodes()[i];
      const Node& b = stepped.nodes()[i];
      EXPECT_TRUE(same({a.x, a.y}, {b.x, b.y})) << "node " << i;
      EXPECT_TRUE(same({a.forceX, a.forceY}, {b.forceX, b.forceY})) << "force " << i;
      EXPECT_TRUE(same(walked.prevNodes()[i], stepped.prevNodes()[i])) << "prev " << i;
      EXPECT_TRUE(same(walked.prevPrevNodes()[i], stepped.prevPrevNodes()[i])) << "prevPrev " << i;
    }
  }
}
