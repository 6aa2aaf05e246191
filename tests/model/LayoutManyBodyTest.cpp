/*
 * Tests the layout's repulsion between nodes and its pull to a centre, at two levels. LayoutStep
 * is driven directly, either by plain advance calls or by a walk (beginWalk, any number of
 * walkStep, endWalk), and both ways must give the same bits on any number of threads.
 * DynamicNetwork is then run as a whole for what the forces do: nodes spread, hidden nodes stay
 * out, planted groups separate. Each model counts its steps on a RepelCounter of its own, so tests
 * and threads don't disturb each other's rhythm of pushes.
 */
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <random>
#include <vector>

#include "TestSupport.h"
#include "model/DynamicNetwork.h"
#include "model/LayoutStep.h"
#include "model/WorkerPool.h"

namespace {

// Equality of bits is stricter than ==: it tells 0.0 from -0.0 and lets a NaN match the same NaN.
uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

// Compares what a step writes to a node, position and force; the neighbour lists are left out.
bool sameNode(const Node& a, const Node& b) {
  return bits(a.x) == bits(b.x) && bits(a.y) == bits(b.y) && bits(a.forceX) == bits(b.forceX) &&
         bits(a.forceY) == bits(b.forceY);
}

bool samePoints(const std::vector<Point>& a, const std::vector<Point>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (bits(a[i].x) != bits(b[i].x) || bits(a[i].y) != bits(b[i].y)) return false;
  }
  return true;
}

// Nodes over a square of `side` with random edges, some nodes on one spot.
std::vector<Node> graph(uint32_t count, uint32_t edges, float side, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> at(0.0f, side);
  // Needs at least one node, as count - 1 would wrap round to the largest uint32_t for none.
  std::uniform_int_distribution<uint32_t> node(0, count - 1);
  std::vector<Node> nodes;
  for (uint32_t i = 0; i < count; ++i) nodes.emplace_back(at(random), at(random));
  // Puts node 1 on node 0, node 51 on node 50 and so on: pairs at distance 0, where a force has no
  // direction of its own.
  for (uint32_t i = 1; i < count; i += 50) {
    nodes[i].x = nodes[i - 1].x;
    nodes[i].y = nodes[i - 1].y;
  }
  // Both ends are drawn freely, so loops and repeated edges occur.
  for (uint32_t e = 0; e < edges; ++e) nodes[node(random)].neighbors.push_back(node(random));
  return nodes;
}

// The cases fill this by position: repulsion, pull, then theta. The defaults turn both forces off.
struct Settings {
  float repulsion = 0.0f, pull = 0.0f, theta = 0.9f;
  int32_t repelFrameSkip = 3;
};

void configure(LayoutStep& layout, const Settings& settings) {
  layout.setNodeRepulsion(settings.repulsion);
  layout.setCenterPull(settings.pull);
  layout.setRepulsionTheta(settings.theta);
  layout.setRepelFrameSkip(settings.repelFrameSkip);
  layout.setRepelForce(0.01f);
  layout.setPullCentre(Point{0.5f, 0.5f});
}

}  // namespace

TEST(LayoutManyBody, WalksOnAnyThreadsGiveTheBitsOfPlainSteps) {
  std::vector<uint8_t> shown(3000);
  // Hides ids 2, 7, 12 and so on, one node in five.
  for (size_t i = 0; i < shown.size(); ++i) shown[i] = i % 5 != 2;
  struct Case {
    const char* what;
    std::vector<Node> nodes;
    Settings settings;
    const std::vector<uint8_t>* shown;
  };
  const Case cases[] = {
      {"repulsion and pull", graph(3000, 4000, 1000.0f, 1), {2.0f, 0.001f}, nullptr},
      {"repulsion, some not shown", graph(3000, 4000, 1000.0f, 2), {2.0f, 0.0f}, &shown},
      {"pull alone", graph(3000, 4000, 1000.0f, 3), {0.0f, 0.3f}, &shown},
      {"exact", graph(400, 600, 1000.0f, 4), {2.0f, 0.001f, 0.0f}, nullptr},
      {"unit square: the steps stop in the springs", graph(3000, 6000, 1.0f, 5),
       {0.0001f, 0.01f}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RepelCounter plainCount;
    WorkerPool onePool(1);
    // The reference runs on a pool of one thread with plain steps; each walk below starts from the
    // same nodes, the same settings and a fresh counter.
    LayoutStep plain(plainCount, onePool);
    configure(plain, c.settings);
    std::vector<Node> stepped = c.nodes;
    // A walk's later steps hold the far repulsion: so do these.
    for (int step = 0; step < 12; ++step) plain.advance(stepped, 0.1, c.shown, step > 0);

    for (unsigned threads : {1u, 2u, 15u}) {
      SCOPED_TRACE(threads);
      RepelCounter count;
      WorkerPool pool(threads);
      LayoutStep walk(count, pool);
      configure(walk, c.settings);
      std::vector<Node> walked = c.nodes;
      // The order is fixed: beginWalk takes over the nodes and the flags, the steps work on that
      // state, and endWalk puts the result back into the nodes. Before endWalk the vector must not
      // be read as the result.
      walk.beginWalk(walked, c.shown);
      for (int step = 0; step < 12; ++step) walk.walkStep(0.1);
      walk.endWalk(walked);
      // Steps that stop in the springs don't count, so equal counters also mean that both sides
      // stopped at the same steps.
      EXPECT_EQ(count.value(), plainCount.value());
      // Counts first and checks once, so a broken build gives one number and not thousands of
      // failures.
      size_t differing = 0;
      for (size_t i = 0; i < walked.size(); ++i) differing += !sameNode(walked[i], stepped[i]);
      EXPECT_EQ(differing, 0u);
      // The history feeds the momentum of the next step, so a difference here would surface only
      // later in the positions.
      EXPECT_TRUE(samePoints(walk.prevNodes(), plain.prevNodes()));
      EXPECT_TRUE(samePoints(walk.prevPrevNodes(), plain.prevPrevNodes()));
    }
  }
}

// Zero, negative, NaN and infinite strengths must all act as off, down to the bit. The reference
// never calls the setters of these forces. Both sides still make the old push from the centroid,
// which a frame skip of 3 brings at steps 4 and 8.
TEST(LayoutManyBody, OffOrUnreadableSettingsLeaveTheStepAsItWas) {
  const std::vector<Node> nodes = graph(2000, 3000, 1000.0f, 6);
  RepelCounter plainCount;
  LayoutStep plain(plainCount);
  plain.setRepelFrameSkip(3);
  plain.setRepelForce(0.01f);
  std::vector<Node> reference = nodes;
  for (int step = 0; step < 8; ++step) plain.advance(reference, 0.1);
  const float nan = std::nanf("");
  const Settings offs[] = {{0.0f, 0.0f}, {-1.0f, -1.0f}, {nan, nan, nan}, {-INFINITY, 0.0f, 2.0f}};
  for (const Settings& off : offs) {
    RepelCounter count;
    LayoutStep layout(count);
    configure(layout, off);
    std::vector<Node> walked = nodes;
    layout.beginWalk(walked);
    for (int step = 0; step < 8; ++step) layout.walkStep(0.1);
    layout.endWalk(walked);
    size_t differing = 0;
    for (size_t i = 0; i < walked.size(); ++i) differing += !sameNode(walked[i], reference[i]);
    EXPECT_EQ(differing, 0u) << off.repulsion;
  }
}

TEST(LayoutManyBody, NodesNotShownFeelNoRepulsion) {
  // One step from the same positions: a node not shown moves exactly as it
  // would with the repulsion off; a shown one does not.
  const std::vector<Node> nodes = graph(500, 300, 10.0f, 7);
  std::vector<uint8_t> shown(nodes.size());
  for (size_t i = 0; i < shown.size(); ++i) shown[i] = i % 3 == 0;
  RepelCounter offCount, onCount;
  LayoutStep off(offCount), on(onCount);
  configure(off, {});
  // The pull is on too, so the test also shows that nodes not shown are not drawn to the centre.
  configure(on, {0.01f, 0.1f});
  std::vector<Node> withoutRepulsion = nodes, withRepulsion = nodes;
  // One step only: the springs depend on the positions at its start, which are equal in both runs.
  // In a second step the shown nodes would have moved differently and would pull their hidden
  // neighbours along.
  off.advance(withoutRepulsion, 0.1, &shown);
  on.advance(withRepulsion, 0.1, &shown);
  for (size_t i = 0; i < nodes.size(); ++i) {
    // Checked both ways: equal for each hidden node and different for each shown one, so forces
    // that did nothing at all would fail as well.
    EXPECT_EQ(sameNode(withRepulsion[i], withoutRepulsion[i]), shown[i] == 0) << i;
  }
}

TEST(LayoutManyBody, NodesOnOneSpotSpreadAndThePullHoldsThemNearTheCentre) {
  RepelCounter count;
  DynamicNetwork network(count);
  // Keeps the push from the centroid out, so only the repulsion can part the nodes.
  network.setRepelFrameSkip(INT_MAX);
  network.setInitRegion(Rect{{2.0f, 2.0f}, {2.0f, 2.0f}});  // centre (3, 3)
  network.setNodeRepulsion(0.0001f);
  network.setCenterPull(0.5f);
  for (int i = 0; i < 300; ++i) network.nodes().emplace_back(3.0f, 3.0f);
  for (int step = 0; step < 600; ++step) network.advanceNodePositions(0.1);
  double sumX = 0.0, sumY = 0.0, nearest = INFINITY;
  for (size_t i = 0; i < network.nodes().size(); ++i) {
    const Node& a = network.nodes()[i];
    ASSERT_TRUE(std::isfinite(a.x) && std::isfinite(a.y));
    EXPECT_LT(std::hypot(a.x - 3.0, a.y - 3.0), 0.5);
    sumX += a.x;
    sumY += a.y;
    // Each pair once, with the smallest distance kept.
    for (size_t j = 0; j < i; ++j) {
      const Node& b = network.nodes()[j];
      nearest = std::min(nearest, std::hypot(double(a.x) - b.x, double(a.y) - b.y));
    }
  }
  EXPECT_GT(nearest, 0.001);  // none left on one spot
  EXPECT_NEAR(sumX / 300.0, 3.0, 0.01);
  EXPECT_NEAR(sumY / 300.0, 3.0, 0.01);

  // The pull goes to the centre of the initial region in force.
  network.nodes() = {Node(0.0f, 0.0f)};
  network.setNodeRepulsion(0.0f);
  network.setInitRegion(Rect{{-1.0f, 4.0f}, {4.0f, 2.0f}});  // centre (1, 5)
  network.advanceNodePositions(0.1);
  // One node, no springs, and the pull of 0.5 still set: the way from (0, 0) to (1, 5) times 0.5
  // gives exactly 0.5 and 2.5.
  EXPECT_EQ(network.nodes()[0].forceX, 0.5f);
  EXPECT_EQ(network.nodes()[0].forceY, 2.5f);
}

TEST(LayoutManyBody, NodesThatNodeLifeHidesTakeNoPart) {
  // Nodes 2 to 5 first act at later times: at time 10 with node life
  // "seen" they are hidden, and one step moves them exactly as it would
  // without the repulsion; the shown nodes 0 and 1 feel it.
  std::vector<Node> after[2];
  for (int on = 0; on < 2; ++on) {
    RepelCounter count;
    DynamicNetwork network(count);
    network.addEdgeFrom(0, 1, 10.0);
    network.addEdgeFrom(2, 3, 20.0);
    network.addEdgeFrom(4, 5, 30.0);
    // The same seed before both updates gives both runs the same starting positions, without which
    // no bits could match.
    srandom(1);
    dynnet_test::standardErrorOf([&] { network.update(); });
    network.setNodeLife(NodeLifeRule::kSeen);
    network.setTime(10.0);  // the lists and the shown nodes of time 10
    network.setRepelFrameSkip(INT_MAX);
    // Set after setTime, so the steps made on the way to time 10 are the same in both runs and
    // only the one step below can differ.
    network.setNodeRepulsion(on ? 0.01f : 0.0f);
    ASSERT_FALSE(network.nodeShown(2));
    network.advanceNodePositions(0.1);
    after[on] = network.nodes();
  }
  for (size_t i = 0; i < after[0].size(); ++i) {
    // Nodes 0 and 1 must differ between the runs and nodes 2 to 5 must not.
    EXPECT_EQ(sameNode(after[0][i], after[1][i]), i >= 2) << i;
  }
}

namespace {

// Planted groups: `groups` of `size` nodes, messages over 30 days of which
// 90 % stay inside a group, played with a two-day window in `ticks` ticks;
// the mean distance within groups over the mean distance between groups.
double plantedSeparation(float repulsion, float pull, int groups, int size, int messages,
                         int ticks) {
  constexpr double kDay = 86400.0, kStart = 1100000000.0;
  std::mt19937 random(11);
  const int nodes = groups * size;
  // The step to another group runs from 1 to groups - 1, so it can't lead back to the same group;
  // this needs at least two groups.
  std::uniform_int_distribution<int32_t> node(0, nodes - 1), member(0, size - 1), other(1, groups - 1);
  std::uniform_real_distribution<double> when(0.0, 30.0 * kDay), chance(0.0, 1.0);
  RepelCounter count;
  DynamicNetwork network(count);
  // A loop for each node at the start makes sure that all ids exist, also those no message happens
  // to draw.
  for (int32_t v = 0; v < nodes; ++v) network.addEdgeFrom(v, v, kStart);
  for (int i = 0; i < messages; ++i) {
    const int32_t source = node(random);
    // With groups of 150, source 300 is in group 2. Nine times in ten the target is too; otherwise
    // a draw of 3, say, leads to group 5, and the remainder wraps past the last group.
    const int group = chance(random) < 0.9 ? source / size : (source / size + other(random)) % groups;
    int32_t target = group * size + member(random);
    // Moves a message to oneself on to the next member of the same group, from the last one back
    // to the first.
    if (target == source) target = group * size + (target % size + 1) % size;
    network.addEdgeFrom(source, target, kStart + 1.0 + when(random));
  }
  srandom(3);
  dynnet_test::standardErrorOf([&] { network.update(); });
  network.setTimeWindow(2.0 * kDay);
  network.setNodeRepulsion(repulsion);
  network.setCenterPull(pull);
  // Tick 0 goes to the start and the last tick to day 30. With 900 ticks each covers 2880 seconds,
  // a thirtieth of a day.
  for (int tick = 0; tick <= ticks; ++tick) network.setTime(kStart + tick * (30.0 * kDay / ticks));
  double within = 0.0, between = 0.0;
  long withinPairs = 0, betweenPairs = 0;
  for (int a = 0; a < nodes; ++a) {
    for (int b = 0; b < a; ++b) {
      const Node& p = network.nodes()[size_t(a)];
      const Node& q = network.nodes()[size_t(b)];
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
      const double d = std::hypot(double(p.x) - q.x, double(p.y) - q.y);
      (a / size == b / size ? within : between) += d;
      ++(a / size == b / size ? withinPairs : betweenPairs);
    }
  }
  // Near 1 when the groups lie mixed in one clump, and smaller the further they stand apart for
  // their size.
  return (within / double(withinPairs)) / (between / double(betweenPairs));
}

}  // namespace

TEST(LayoutManyBody, RepulsionSetsPlantedGroupsApart) {
  // 10 groups of 150 nodes, a month of messages played at a day a second of
  // 30 frames (900 ticks) with a two-day window. Without the repulsion the
  // springs pull the groups into one clump; with it they stand apart.
  const double plain = plantedSeparation(0.0f, 0.0f, 10, 150, 30000, 900);
  const double repelled = plantedSeparation(0.0001f, 0.05f, 10, 150, 30000, 900);
  // Two bounds: groups at least twice as far apart as they are wide, and at least twice as well
  // parted as without the forces.
  EXPECT_LE(repelled, 0.5);
  EXPECT_LE(repelled, 0.5 * plain) << plain;
}
