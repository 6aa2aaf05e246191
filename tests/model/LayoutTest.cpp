/*
 * Tests the layout step of springs, push from the centroid and momentum, and the ticks of setTime
 * that are made of such steps. The first tests work on a few nodes with numbers that can be
 * followed by hand, down to how single and double precision mix. The last ones compare whole runs
 * bit by bit: the walk of setTime with plain steps, and the threaded model with a plain copy of
 * the rules kept in this file. Any change to the order of operations in a step has to be made in
 * that copy too.
 */
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>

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
    // With the largest skip the counter never reaches a push within a test.
    network.setRepelFrameSkip(INT_MAX);
  }
  Node& node(size_t i) { return network.nodes()[i]; }
};

// The link stands in the source's list only, so the pair is worked once, with this node as the
// source and the listed one as the target.
Node linked(float x, float y, std::vector<uint32_t> neighbors) {
  Node node(x, y);
  node.neighbors = std::move(neighbors);
  return node;
}

}  // namespace

// In step 1 the distance is 1, so the spring of 2.0 gives 2: the source is clamped to 1, the
// target keeps -2. Times 0.1 * 0.1 that moves them by 0.01 and -0.02. In step 2 the distance is
// 0.97, the target's force -1.94, and each node adds 0.2 of its last move: 0.98 - 0.004 - 0.0194 =
// 0.9566.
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

  // These lines repeat the step's arithmetic with its brackets and casts. Regrouping them, or
  // rounding at another point, can change the last bit that the exact comparisons look at.
  const float dx = 0.7f - 0.1f, dy = 0.2f - 0.3f;
  const float d = std::sqrt(dx * dx + dy * dy);
  const float ux = dx / d, uy = dy / d;
  const float sourceX = (d * ux) * 0.3f, sourceY = (d * uy) * 0.3f;
  // The target's force is taken from zero in double and rounded to float once, at the end; the
  // source's is float throughout.
  const float targetX = static_cast<float>(0.0 - double(ux) * double(d) * double(0.3f));
  const float targetY = static_cast<float>(0.0 - double(uy) * double(d) * double(0.3f));
  EXPECT_EQ(layout.node(0).forceX, sourceX);
  EXPECT_EQ(layout.node(0).forceY, sourceY);
  EXPECT_EQ(layout.node(1).forceX, targetX);
  EXPECT_EQ(layout.node(1).forceY, targetY);
  // No momentum in a first step, as the history equals the positions. The 0.1 is multiplied in
  // twice and not squared first, which may round differently.
  EXPECT_EQ(layout.node(1).x, static_cast<float>(double(0.7f) + (0.0 + double(targetX) * 0.1 * 0.1)));
}

TEST(LayoutStep, CloseEndsStopTheWholeStepButCoincidentOnesAreSkipped) {
  // 0.0005 apart: the step ends in the springs.
  Layout close({linked(0, 0, {1}), Node(0.0005f, 0), linked(0.5f, 0.5f, {0})});
  close.network.advanceNodePositions(0.1);
  EXPECT_EQ(close.node(0).x, 0.0f);
  EXPECT_EQ(close.node(1).x, 0.0005f);
  EXPECT_EQ(close.node(2).x, 0.5f);
  // The step ended before it reached the counter, so a stopped step does not bring the next push
  // nearer.
  EXPECT_EQ(close.counter.value(), 0);

  // 0.00005 apart: that edge gives no force, the rest of the step runs.
  Layout coincident({linked(0, 0, {1, 0}), Node(0.00005f, 0), linked(1, 0, {0})});
  // Node 0 lists itself as well, at distance 0, which is skipped in the same way.
  coincident.network.advanceNodePositions(0.1);
  EXPECT_EQ(coincident.node(1).forceX, 0.0f);
  EXPECT_FLOAT_EQ(coincident.node(0).forceX, 2.0f);  // target of node 2's edge, unclamped
  EXPECT_EQ(coincident.counter.value(), 1);
  EXPECT_EQ(coincident.network.prevNodes()[2].x, 1.0f);
  // As a source node 2 is clamped to -1, which moves it by -0.01; without the clamp it would be
  // -0.02.
  EXPECT_FLOAT_EQ(coincident.node(2).x, 1.0f - 0.01f);
}

TEST(LayoutStep, OnlyTheSourceIsClampedAfterEachEntry) {
  Layout layout({
      linked(0, 0, {1, 2}), Node(0.4f, 0), Node(0.4f, 0),             // two pulls of 0.8
      Node(1, 5), linked(0.75f, 5, {3}), linked(0.75f, 5, {3}), linked(0.75f, 5, {3}),
  });
  // Node 0 gathers 0.8, then 1.6, which is cut to 1. Node 3 is only a target: three sources 0.25
  // away each take 0.5 from it, and -1.5 stays.
  layout.network.advanceNodePositions(0.1);
  EXPECT_EQ(layout.node(0).forceX, 1.0f);
  EXPECT_FLOAT_EQ(layout.node(3).forceX, -1.5f);
}

// The counter stays too: such a call counts as no step at all.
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
  // The step compares the counter's value before adding to it, so steps 1 to 20 see 0 to 19 and
  // only step 21 sees 20.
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

  // With a skip of 0 even a counter of 0 is enough, so each step pushes and sets it back.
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
  // A copy, since the reset below must be compared with what the history held before it.
  const std::vector<Point> history = network.prevNodes();
  const float forceX = network.nodes()[0].forceX;
  network.setInitRegion(Rect{{10, 20}, {2, 4}});

  srandom(1234);
  network.resetPositions();
  // The same seed replays the draws. They stand in two statements, x before y for one node after
  // the other, because that order is part of what is tested; as arguments of one call their order
  // would be open.
  srandom(1234);
  for (const Node& node : network.nodes()) {
    const float x = 10.0f + getRandom(2.0f);
    const float y = 20.0f + getRandom(4.0f);
    EXPECT_EQ(node.x, x);
    EXPECT_EQ(node.y, y);
    EXPECT_GE(node.x, 10.0f);
    EXPECT_LE(node.x, 12.0f);
  }
  // A reset changes positions only: lists, forces and a finite history stay.
  EXPECT_EQ(network.nodes()[0].neighbors, std::vector<uint32_t>{1});
  EXPECT_EQ(network.nodes()[0].forceX, forceX);
  EXPECT_EQ(network.prevNodes()[0].x, history[0].x);

  // Without springs and pushes, the next step carries 0.2 of the jump from
  // the position of the step before.
  network.nodes()[0].neighbors.clear();
  network.setRepelFrameSkip(INT_MAX);
  const Point before{network.nodes()[1].x, network.nodes()[1].y};
  // Taken before the step, which moves the history on. The jump of the reset then counts as the
  // last move, and a fifth of it is carried over.
  const Point previous = network.prevNodes()[1];
  network.advanceNodePositions(0.1);
  EXPECT_FLOAT_EQ(network.nodes()[1].x, before.x + (before.x - previous.x) * 0.2f);
}

TEST(LayoutStep, ResetBringsBackALayoutThatBlewUp) {
  Layout layout({linked(0, 0, {1}), Node(1, 0), Node(0.5f, 0.5f)});
  layout.network.setSpringConstant(INFINITY);
  // The infinity first reaches a position, one step later prevNodes and another step later
  // prevPrevNodes, so four steps are enough to fill the whole history.
  for (int step = 0; step < 4; ++step) layout.network.advanceNodePositions(0.1);
  // Checks the premise: if nothing had blown up, the rest would prove nothing.
  ASSERT_FALSE(std::isfinite(layout.node(1).x));
  ASSERT_FALSE(std::isfinite(layout.network.prevPrevNodes()[1].x));

  layout.network.setSpringConstant(2.0f);
  const float untouched = layout.network.prevNodes()[2].x;  // never blew up
  // The positions alone would not do: the next step takes its momentum from the history, and an
  // infinity left there would come straight back. Node 2 has no springs, so its finite history
  // must stay as it is.
  layout.network.resetPositions();
  EXPECT_EQ(layout.network.prevNodes()[2].x, untouched);
  for (int step = 0; step < 10; ++step) layout.network.advanceNodePositions(0.1);
  for (const Node& node : layout.network.nodes()) {
    EXPECT_TRUE(std::isfinite(node.x) && std::isfinite(node.y));
  }
}

// Ids 7 and UINT32_MAX have no node among the two. They are passed over without ending the list,
// so the entry 1 between them still pulls, and the history does not grow to fit them.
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
  // Other tests may have moved the shared counter, so only the difference can be checked.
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
  // Three entries for each node, and the third is the node itself for even ids, as (2 * 7) % 12 =
  // 2.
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
    // setTime makes its steps with a delta of 0.1 however far the time jumps, so ten plain steps
    // match it. These models have no edges in store, so the walk uses the lists given by hand.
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

namespace {

// setTime as the rules say it, written out plainly on a copy of the model's
// state: ten (or eleven) steps on the lists of the time being left, then
// every list rebuilt from the window of the new time.
struct ReferenceModel {
  struct Edge {
    double time;
    int32_t source, target;
  };
  // Ordered by time, since setTime takes the last edge that is not later than t as the latest.
  std::vector<Edge> edges;  // in store order
  std::vector<Node> nodes;
  std::vector<Point> prev, prevPrev;
  int32_t counter = 0;
  float springConstant = 2.0f, repelForce = 0.00004f;
  int32_t repelFrameSkip = 20;
  double time = 0.0;

  // Springs, centroid, push, history, then the moves, in this order. The sums run in float and in
  // node order, so working the nodes in another order may round differently.
  void step(double dt) {
    for (Node& n : nodes) n.forceX = n.forceY = 0.0f;
    for (Node& n : nodes) {
      for (uint32_t index : n.neighbors) {
        if (index >= nodes.size()) continue;
        Node& o = nodes[index];
        const float dx = o.x - n.x, dy = o.y - n.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        // Written as "not greater", so that a NaN distance is skipped as well.
        if (!(double(d) > 0.0001)) continue;
        // Leaves the whole step: positions, history and counter stay, while the forces summed so
        // far remain in the nodes.
        if (double(d) < 0.001) return;
        const float ux = dx / d, uy = dy / d;
        n.forceX += (d * ux) * springConstant;
        n.forceY += (d * uy) * springConstant;
        o.forceX = float(double(o.forceX) - double(ux) * double(d) * double(springConstant));
        o.forceY = float(double(o.forceY) - double(uy) * double(d) * double(springConstant));
        // Clamps the source after each entry and never the target, so a node's force depends on
        // the order of its list and on which sources came before it.
        for (float* force : {&n.forceX, &n.forceY}) {
          if (*force > 1.0f) *force = 1.0f;
          if (*force < -1.0f) *force = -1.0f;
        }
      }
    }
    // Taken before the push moves anything, so all nodes are pushed from the same point.
    float sumX = 0.0f, sumY = 0.0f;
    for (const Node& n : nodes) {
      sumX += n.x;
      sumY += n.y;
    }
    const float cx = sumX / float(nodes.size()), cy = sumY / float(nodes.size());
    const int32_t counted = counter;
    counter = counted + 1;
    if (counted >= repelFrameSkip) {
      counter = 0;
      for (Node& n : nodes) {
        const float ex = n.x - cx, ey = n.y - cy;
        const float r = std::sqrt(ex * ex + ey * ey);
        // A node on the centroid has no direction to go, and dividing by its distance would give
        // no number.
        if (double(r) > 0.0001) {
          n.x += ex * repelForce / r;
          n.y += (n.y - cy) * repelForce / r;
        }
      }
    }
    // Saved after the push and before the move. The push is therefore part of the difference
    // below, and a fifth of it is added again as momentum in the same step.
    prevPrev = prev;
    for (size_t i = 0; i < nodes.size(); ++i) prev[i] = Point{nodes[i].x, nodes[i].y};
    for (size_t i = 0; i < nodes.size(); ++i) {
      Node& n = nodes[i];
      // Once the lists have moved on, prevPrev holds the position saved in the step before.
      const Point p = prevPrev[i];
      n.x = float(double(n.x) + (double(n.x - p.x) * 0.2 + double(n.forceX) * dt * dt));
      n.y = float(double(n.y) + (double(n.y - p.y) * 0.2 + double(n.forceY) * dt * dt));
    }
  }

  void setTime(double t) {
    // Going back in time makes no steps; only the lists change.
    if (t > time) {
      const double increment = (t - time) / 10.0;
      // Ten increments may fall just short of t through rounding, and then an eleventh step is
      // made.
      while (t > time) {
        step(0.1);
        const double before = time;
        time += increment;
        // An increment too small to change the time would keep the loop going for ever.
        if (time == before) break;
      }
    }
    // Set outright, since the sum of increments may have passed t.
    time = t;
    for (Node& n : nodes) n.neighbors.clear();
    const Edge* key = nullptr;  // the latest stamp not later than t
    for (const Edge& edge : edges) {
      if (edge.time <= t) key = &edge;
    }
    // An edge enters its source's list only, and one that names an id without a node is left out.
    auto enter = [&](const Edge& edge) {
      const auto count = static_cast<int32_t>(nodes.size());
      if (edge.source >= 0 && edge.target >= 0 && edge.source < count && edge.target < count) {
        nodes[size_t(edge.source)].neighbors.push_back(uint32_t(edge.target));
      }
    };
    // All edges with the key's stamp enter, not only the key. With stamps 100, 100.5, 101 and 103
    // a time of 100.7 gives the edges of 100.5. Before the first stamp only the first edge in
    // store enters.
    if (key) {
      for (const Edge& edge : edges) {
        if (edge.time == key->time) enter(edge);
      }
    } else if (!edges.empty()) {
      enter(edges.front());
    }
  }
};

}  // namespace

TEST(LayoutStep, TicksOnThreadsGiveTheBitsOfThePlainRules) {
  auto bits = [](float value) { return std::bit_cast<uint32_t>(value); };
  struct Graph {
    const char* what;
    int32_t nodes, edges, sources;  // sources: edges start at ids below this
    float side;                     // of the square the nodes start in
    unsigned parts;                 // 0: as the size chooses
    int32_t repelFrameSkip;
    float repelForce;
    unsigned threads = 0;  // a pool of the model's own with this many threads; 0: the shared one
  };
  const Graph graphs[] = {
      {"uniform, wide, a push every fourth step", 3000, 6000, 3000, 1000.0f, 5, 3, 0.5f},
      {"unit square: the steps soon stop in the springs", 3000, 6000, 3000, 1.0f, 4, 20, 0.00004f},
      {"hubs, repeated edges and self-loops", 400, 5000, 12, 100.0f, 7, 2, 0.01f},
      {"the calling thread alone", 800, 1500, 800, 1000.0f, 1, 5, 0.1f},
      {"big enough for the threads to be chosen by size", 24000, 40000, 24000, 1000.0f, 0, 20,
       0.00004f},
      {"a pool of three threads of the model's own", 3000, 6000, 3000, 1000.0f, 6, 3, 0.5f, 3},
      {"a pool of the calling thread alone", 3000, 6000, 3000, 1000.0f, 6, 3, 0.5f, 1},
  };
  // Edges are dealt out to the four stamps in turn, so the windows hold about equal shares and
  // each change of stamp swaps all lists.
  const double stamps[] = {100.0, 100.5, 101.0, 103.0};
  for (const Graph& graph : graphs) {
    SCOPED_TRACE(graph.what);
    RepelCounter counter;
    // Declared before the network, so that it is destroyed after it and the network's pool
    // outlives the network.
    std::unique_ptr<WorkerPool> ownPool;
    if (graph.threads > 0) ownPool = std::make_unique<WorkerPool>(graph.threads);
    WorkerPool& pool = ownPool ? *ownPool : WorkerPool::shared();
    DynamicNetwork network(counter, RandomSeeder::shared(), pool);
    EXPECT_EQ(&network.workerPool(), &pool);
    ReferenceModel reference;
    std::mt19937 random(static_cast<uint32_t>(graph.nodes));
    std::uniform_int_distribution<int32_t> source(0, graph.sources - 1), node(0, graph.nodes - 1);
    // Loops at time 10, before all the stamps below, give each id a node without entering the
    // windows that are played.
    for (int32_t i = 0; i < graph.nodes; ++i) network.addEdgeFrom(i, i, 10.0);  // every node
    for (int32_t e = 0; e < graph.edges; ++e) {
      const double time = stamps[e % 4];
      const int32_t from = source(random);
      const int32_t to = e % 97 == 0 ? from : node(random);  // now and then a self-loop
      network.addEdgeFrom(from, to, time);
    }
    network.setInitRegion(Rect{{0, 0}, {graph.side, graph.side}});
    network.setRepelFrameSkip(graph.repelFrameSkip);
    network.setRepelForce(graph.repelForce);
    network.setLayoutParts(graph.parts);
    standardErrorOf([&] { network.update(); });
    // Added after update(), so no nodes are made for these ids; both edges must be dropped when
    // the window of 100.5 is built.
    network.addEdgeFrom(graph.nodes + 3, 0, 100.5);  // names an id without a node
    network.addEdgeFrom(0, graph.nodes, 100.5);
    // Copied in the order of the store, since the order of the entries in a list decides how the
    // forces round and clamp.
    for (const auto& [time, edge] : network.data()) {
      reference.edges.push_back({time, edge.first, edge.second});
    }
    // The starting positions are random, so the reference takes over the model's state and does
    // not draw its own.
    reference.nodes = network.nodes();
    reference.prev = network.prevNodes();
    reference.prevPrev = network.prevPrevNodes();
    reference.repelFrameSkip = graph.repelFrameSkip;
    reference.repelForce = graph.repelForce;
    reference.time = network.time();

    // Ticks through every window, a jump back and on again, and a list
    // changed by hand between two ticks.
    std::vector<double> times;
    for (double t = 100.0; t < 101.45; t += 0.1) times.push_back(t);
    times.insert(times.end(), {103.0, 104.0, 100.2, 100.3, 100.4, 101.0, 101.1, 101.2});
    int stopped = 0;
    for (size_t tick = 0; tick < times.size(); ++tick) {
      // Tick 20 goes from 100.4 on to 101.0, so its steps run on the changed lists before they are
      // rebuilt. Both models get the same change, with an entry repeated.
      if (tick == 20) {
        for (std::vector<Node>* nodes : {&network.nodes(), &reference.nodes}) {
          (*nodes)[1].neighbors.push_back(2);
          (*nodes)[2].neighbors = {0, 0, 5};
        }
      }
      const int32_t before = counter.value();
      network.setTime(times[tick]);
      reference.setTime(times[tick]);
      if (counter.value() == before) ++stopped;
      // Stops at the first tick that differs, because each later tick builds on it and would
      // differ too.
      ASSERT_EQ(counter.value(), reference.counter) << "tick " << tick;
      ASSERT_EQ(network.time(), reference.time);
      size_t differing = 0;
      for (size_t i = 0; i < reference.nodes.size(); ++i) {
        const Node& a = network.nodes()[i];
        const Node& b = reference.nodes[i];
        // The lists are compared with their order. The history is included, so a difference is
        // caught in the tick that made it.
        const bool same = bits(a.x) == bits(b.x) && bits(a.y) == bits(b.y) &&
                          bits(a.forceX) == bits(b.forceX) &&
                          bits(a.forceY) == bits(b.forceY) &&
                          bits(network.prevNodes()[i].x) == bits(reference.prev[i].x) &&
                          bits(network.prevNodes()[i].y) == bits(reference.prev[i].y) &&
                          bits(network.prevPrevNodes()[i].x) == bits(reference.prevPrev[i].x) &&
                          bits(network.prevPrevNodes()[i].y) == bits(reference.prevPrev[i].y) &&
                          a.neighbors == b.neighbors;
        // Names only the first node that differs and counts the rest.
        if (!same && differing++ == 0) {
          ADD_FAILURE() << "tick " << tick << ", node " << i;
        }
      }
      ASSERT_EQ(differing, 0u) << "tick " << tick;
    }
    if (graph.side == 1.0f) {
      EXPECT_GT(stopped, 0);  // the walk that stops in the springs was taken
    }
  }
}
