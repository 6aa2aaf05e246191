/*
 * Tests the repulsion and centre pull that ManyBody works out for a set of points. Most checks go
 * through forcesOf, which runs one step on a new ManyBody, and compare the result with a
 * brute-force sum in double precision or, bit for bit, with another run. The later tests use
 * afterAFreshStep instead, which keeps one ManyBody over two steps, because the second step may
 * reuse the far part of the first. Random points come from fixed seeds, so a repeated call with
 * the same arguments gives the same points.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "model/ManyBody.h"
#include "model/WorkerPool.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Packs x into the high and y into the low 32 bits. Comparing bits is stricter than ==, since it
// tells -0 from 0, and it also lets a NaN equal an identical NaN.
uint64_t bitsOf(Point p) {
  return (uint64_t{std::bit_cast<uint32_t>(p.x)} << 32) | std::bit_cast<uint32_t>(p.y);
}

std::vector<Point> uniform(size_t count, uint32_t seed, float side = 1.0f) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> at(0.0f, side);
  std::vector<Point> points(count);
  for (Point& p : points) p = Point{at(random), at(random)};
  return points;
}

// Groups of nodes around a few centres, some of them on one spot.
std::vector<Point> clustered(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<float> spread(0.0f, 0.01f);
  std::uniform_real_distribution<float> at(0.0f, 1.0f);
  std::vector<Point> centres(12);
  for (Point& c : centres) c = Point{at(random), at(random)};
  std::vector<Point> points(count);
  for (size_t i = 0; i < count; ++i) {
    const Point c = centres[i % centres.size()];
    // Each node with an index divisible by 7 sits exactly on its centre. With 12 centres that is
    // one node per centre in every 84, so 3000 nodes put 35 or 36 on each spot.
    points[i] = i % 7 == 0 ? c : Point{c.x + spread(random), c.y + spread(random)};
  }
  return points;
}

// Settings of one run. `shown` is borrowed and must outlive the call; null means that no mask is
// passed. The defaults leave the pull off, so that only the repulsion is measured unless a test
// asks for more.
struct Forces {
  float repulsion = 0.001f, theta = 0.9f, pull = 0.0f;
  unsigned threads = 1;
  const std::vector<uint8_t>* shown = nullptr;
};

void configure(ManyBody& body, const Forces& run) {
  body.setRepulsion(run.repulsion);
  body.setTheta(run.theta);
  body.setCenterPull(run.pull);
}

// Counts the points that differ in at least one bit. The length of `a` drives the loop, so `b`
// must be at least as long.
size_t differingBits(const std::vector<Point>& a, const std::vector<Point>& b) {
  size_t differing = 0;
  for (size_t i = 0; i < a.size(); ++i) differing += bitsOf(a[i]) != bitsOf(b[i]);
  return differing;
}

std::vector<Point> forcesOf(const std::vector<Point>& points, const Forces& run) {
  WorkerPool pool(run.threads);
  ManyBody body;
  configure(body, run);
  // Starts at 1 rather than 0, so that an entry which compute leaves alone or merely adds to shows
  // up as a wrong force.
  std::vector<Point> forces(points.size(), Point{1.0f, 1.0f});
  body.compute(points.data(), points.size(), run.shown ? run.shown->data() : nullptr,
               forces.data(), pool);
  return forces;
}

// Every pair on its own, in double precision: what theta 0 approximates
// only by the order of its sums.
std::vector<Point> exactForces(const std::vector<Point>& points, float repulsion) {
  const double minDistance = ManyBody::kMinDistance;
  std::vector<Point> forces(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    double fx = 0.0, fy = 0.0;
    int coincident = 0;
    for (size_t j = 0; j < points.size(); ++j) {
      if (j == i) continue;
      const double dx = double(points[i].x) - points[j].x, dy = double(points[i].y) - points[j].y;
      const double d = std::sqrt(dx * dx + dy * dy);
      if (d == 0.0) {
        ++coincident;
        continue;
      }
      // Dividing by d * d gives a push of 1/d. Below the minimum distance, dividing by minDistance
      // * d leaves the direction but fixes the strength at 1/minDistance, and the two formulas
      // agree where they meet.
      const double l = d < minDistance ? minDistance * d : d * d;
      fx += dx / l;
      fy += dy / l;
    }
    // Nodes on one spot have no direction between them, so the node's index picks one. The angle
    // has to match the one ManyBody uses, because the theta 0 test compares x and y separately.
    // Each coincident node adds a full capped push: with three on a spot, each gets 2/minDistance.
    const double angle = double(i) * 2.399963229728653;
    fx += coincident / minDistance * std::cos(angle);
    fy += coincident / minDistance * std::sin(angle);
    forces[i] = Point{float(repulsion * fx), float(repulsion * fy)};
  }
  return forces;
}

double length(Point p) { return std::hypot(double(p.x), double(p.y)); }

// The mean error of `got` against `want`, over the mean force.
double relativeError(const std::vector<Point>& got, const std::vector<Point>& want) {
  double error = 0.0, size = 0.0;
  for (size_t i = 0; i < got.size(); ++i) {
    error += length(Point{got[i].x - want[i].x, got[i].y - want[i].y});
    size += length(want[i]);
  }
  return error / size;
}

}  // namespace

TEST(ManyBody, ThetaZeroIsTheSumOverEveryPair) {
  std::vector<Point> points = uniform(700, 1);
  points[10] = points[11];                               // two on one spot
  points[20] = Point{points[21].x + 0.0002f, points[21].y};  // closer than the minimum
  points[30] = points[31] = points[32] = Point{0.25f, 0.75f};
  const std::vector<Point> forces = forcesOf(points, Forces{.theta = 0.0f});
  const std::vector<Point> exact = exactForces(points, 0.001f);
  for (size_t i = 0; i < points.size(); ++i) {
    // The tolerance follows the size of the force, but the floor of 1e-3 keeps it at 2e-7 or more
    // where the pushes nearly cancel.
    const double scale = std::max(1e-3, length(exact[i]));
    EXPECT_NEAR(forces[i].x, exact[i].x, 2e-4 * scale) << i;
    EXPECT_NEAR(forces[i].y, exact[i].y, 2e-4 * scale) << i;
  }
  // Two on one spot push each other apart at the capped strength, each along
  // a direction of its own; the three on one spot with twice that.
  for (size_t i : {10, 11}) {
    EXPECT_GT(length(forces[i]), 0.9 * 0.001 / ManyBody::kMinDistance);
  }
  // Both nodes feel the same push from the remaining nodes, as they share a position. That part
  // drops out of the difference, which leaves only their different directions away from each
  // other.
  EXPECT_GT(length(Point{forces[10].x - forces[11].x, forces[10].y - forces[11].y}), 0.5);
  EXPECT_GT(length(forces[30]), 1.9 * 0.001 / ManyBody::kMinDistance);
}

TEST(ManyBody, BarnesHutComesCloseToTheExactForces) {
  struct Case {
    const char* what;
    std::vector<Point> points;
    float theta;
    double tolerance;  // mean error over mean force
  };
  const Case cases[] = {
      {"uniform, theta 0.9", uniform(3000, 2), 0.9f, 0.02},
      {"uniform, theta 0.5", uniform(3000, 2), 0.5f, 0.005},
      {"groups and spots, theta 0.9", clustered(3000, 3), 0.9f, 0.02},
      // Far too wide an angle, but still a push of the right size.
      {"uniform, theta 3", uniform(3000, 2), 3.0f, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Point> exact = exactForces(c.points, 0.001f);
    const std::vector<Point> forces = forcesOf(c.points, Forces{.theta = c.theta});
    EXPECT_LT(relativeError(forces, exact), c.tolerance);
    for (const Point& f : forces) ASSERT_TRUE(std::isfinite(f.x) && std::isfinite(f.y));
  }
}

// Float addition depends on its order, so equal bits mean that splitting the work among threads
// must not change the order in which a node's pushes are summed. One thread gives the reference,
// and the pull is on so that it is covered too.
TEST(ManyBody, TheSameBitsOnAnyNumberOfThreads) {
  std::vector<Point> wide = uniform(60000, 4, 1000.0f);
  wide[5] = Point{kNaN, 0.0f};  // takes no part
  std::vector<uint8_t> half(wide.size());
  // Since 7 and 3 share no factor, this hides exactly the indices divisible by 3.
  for (size_t i = 0; i < half.size(); ++i) half[i] = (i * 7) % 3 != 0;
  struct Case {
    const char* what;
    std::vector<Point> points;
    const std::vector<uint8_t>* shown;
    float theta;
  };
  const Case cases[] = {
      {"uniform over 1000 x 1000", wide, nullptr, 0.9f},
      {"a third not shown", wide, &half, 0.9f},
      {"groups and spots", clustered(40000, 5), nullptr, 0.9f},
      {"every node on one spot", std::vector<Point>(20000, Point{0.5f, 0.5f}), nullptr, 0.9f},
      {"exact", uniform(3000, 6), nullptr, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Point> one = forcesOf(c.points, Forces{.theta = c.theta, .pull = 0.5f, .threads = 1, .shown = c.shown});
    for (unsigned threads : {2u, 15u}) {
      SCOPED_TRACE(threads);
      const std::vector<Point> many = forcesOf(
          c.points, Forces{.theta = c.theta, .pull = 0.5f, .threads = threads, .shown = c.shown});
      EXPECT_EQ(differingBits(one, many), 0u);
    }
  }
}

// Hiding a node must equal leaving it out. The same points are run once with a mask and once with
// the hidden ones removed, and the shown nodes must get identical bits.
TEST(ManyBody, NodesNotShownNeitherPushNorFeel) {
  const std::vector<Point> points = uniform(5000, 7);
  std::vector<uint8_t> shown(points.size());
  std::vector<Point> alone;  // the shown nodes without the others
  for (size_t i = 0; i < points.size(); ++i) {
    shown[i] = i % 4 != 1;
    if (shown[i]) alone.push_back(points[i]);
  }
  const std::vector<Point> forces = forcesOf(points, Forces{.pull = 0.3f, .shown = &shown});
  const std::vector<Point> without = forcesOf(alone, Forces{.pull = 0.3f});
  size_t next = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    if (shown[i]) {
      // `alone` keeps the order of the shown nodes, so `next` may advance only here. With node 1
      // hidden, forces[2] is compared with without[1].
      EXPECT_EQ(bitsOf(forces[i]), bitsOf(without[next++])) << i;
    } else {
      // -0 leaves any force it is added to as it is.
      EXPECT_EQ(bitsOf(forces[i]), bitsOf(Point{-0.0f, -0.0f})) << i;
    }
  }
}

TEST(ManyBody, SettingsOutOfRangeAreTakenAsOffOrCapped) {
  struct Case {
    float repulsion, pull, theta;
    float wantRepulsion, wantPull, wantTheta;
  };
  // The columns run repulsion, pull, theta, unlike the order in Forces. Negative and NaN strengths
  // become 0 and excessive ones the maximum. Theta falls back to 0.9 when negative or NaN, but
  // keeps 0 and infinity as they are.
  const Case cases[] = {
      {0.0f, 0.0f, 0.9f, 0.0f, 0.0f, 0.9f},
      {-1.0f, -2.0f, -1.0f, 0.0f, 0.0f, 0.9f},
      {kNaN, kNaN, kNaN, 0.0f, 0.0f, 0.9f},
      {-kInf, -kInf, kInf, 0.0f, 0.0f, kInf},
      {kInf, kInf, 0.0f, ManyBody::kMaxRepulsion, ManyBody::kMaxCenterPull, 0.0f},
      {1e30f, 1e30f, 5.0f, ManyBody::kMaxRepulsion, ManyBody::kMaxCenterPull, 5.0f},
      {0.002f, 0.1f, 2.5f, 0.002f, 0.1f, 2.5f},
  };
  for (const Case& c : cases) {
    ManyBody body;
    body.setRepulsion(c.repulsion);
    body.setCenterPull(c.pull);
    body.setTheta(c.theta);
    EXPECT_EQ(body.effectiveRepulsion(), c.wantRepulsion) << c.repulsion;
    EXPECT_EQ(body.effectiveCenterPull(), c.wantPull) << c.pull;
    EXPECT_EQ(body.effectiveTheta(), c.wantTheta) << c.theta;
    EXPECT_EQ(body.active(), c.wantRepulsion > 0.0f || c.wantPull > 0.0f);
  }
}

TEST(ManyBody, ExtremeInputStaysFinite) {
  std::vector<Point> far = uniform(2000, 8);
  // The gap between these two is 6e38 on each axis, beyond the largest float of about 3.4e38, so a
  // plain float subtraction would give infinity.
  far[3] = Point{3e38f, -3e38f};  // a node flung to the edge of the floats
  far[4] = Point{-3e38f, 3e38f};
  // These two lie apart, yet the square of 1e-30 underflows to zero in float, so a squared
  // distance can be 0 for nodes that are not on one spot.
  far[7] = Point{1e-30f, 0.0f};
  far[8] = Point{0.0f, 1e-30f};
  struct Case {
    const char* what;
    std::vector<Point> points;
    float repulsion, theta;
  };
  const Case cases[] = {
      {"every node on one spot", std::vector<Point>(100000, Point{0.3f, 0.3f}), 1e30f, 0.9f},
      {"nodes at the ends of the floats", far, ManyBody::kMaxRepulsion, 0.9f},
      {"an angle of infinity", uniform(2000, 9), 0.01f, kInf},
      {"a single node", {Point{2.0f, 3.0f}}, 0.01f, 0.9f},
      {"no node", {}, 0.01f, 0.9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Point> forces =
        forcesOf(c.points, Forces{.repulsion = c.repulsion, .theta = c.theta, .pull = 1e30f, .threads = 4});
    for (const Point& f : forces) ASSERT_TRUE(std::isfinite(f.x) && std::isfinite(f.y));
  }
  // Nodes on one spot all go apart, each along its own direction, with the
  // push of all the others at the capped distance.
  const std::vector<Point> spot(5, Point{0.3f, 0.3f});
  const std::vector<Point> forces = forcesOf(spot, Forces{.repulsion = 0.001f, .pull = 0.0f});
  for (size_t i = 0; i < spot.size(); ++i) {
    EXPECT_NEAR(length(forces[i]), 4 * 0.001 / ManyBody::kMinDistance, 1e-4);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(bitsOf(forces[i]), bitsOf(forces[j]));
  }
}

TEST(ManyBody, CentrePullIsProportionalToTheDistance) {
  const std::vector<Point> points = {{0.5f, 0.5f}, {1.5f, 0.5f}, {-2.0f, 4.0f}};
  const std::vector<Point> forces = forcesOf(points, Forces{.repulsion = 0.0f, .pull = 0.25f});
  EXPECT_EQ(bitsOf(forces[0]), bitsOf(Point{0.0f, 0.0f}));
  EXPECT_EQ(forces[1].x, -0.25f);
  EXPECT_EQ(forces[1].y, 0.0f);
  EXPECT_EQ(forces[2].x, 0.25f * 2.5f);
  EXPECT_EQ(forces[2].y, 0.25f * -3.5f);
}

namespace {

// Every node moved by up to `by` in x and y.
std::vector<Point> moved(std::vector<Point> points, float by, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> step(-by, by);
  for (Point& p : points) p = Point{p.x + step(random), p.y + step(random)};
  return points;
}

// A step worked out afresh on `first`, then one that may hold the far part
// on `second`; gives the second step's forces.
struct TwoSteps {
  std::vector<Point> forces;
  bool held = false;
};
// The same ManyBody must serve both steps, as it carries what the second one may hold. A negative
// `secondRepulsion` leaves the setting alone; any other value is set between the steps. The mask
// in `run` is not used here.
TwoSteps afterAFreshStep(const std::vector<Point>& first, const std::vector<Point>& second,
                         const Forces& run, float secondRepulsion = -1.0f) {
  WorkerPool pool(run.threads);
  ManyBody body;
  configure(body, run);
  std::vector<Point> forces(first.size());
  body.compute(first.data(), first.size(), nullptr, forces.data(), pool);
  if (secondRepulsion >= 0.0f) body.setRepulsion(secondRepulsion);
  // The second set may have more nodes than the first, and compute writes one force per node.
  forces.resize(second.size());
  body.compute(second.data(), second.size(), nullptr, forces.data(), pool, true);
  return TwoSteps{forces, body.heldFar()};
}

}  // namespace

TEST(ManyBody, AHeldStepTakesTheNearPushesFromWhereTheNodesAreNow) {
  const std::vector<Point> before = uniform(20000, 11, 1000.0f);
  // 20000 nodes on 1000 x 1000 have 50 units of area each, hence the spacing of about 7. A shift
  // of at most 0.5 per axis is small against that, so the held far part still fits.
  const std::vector<Point> after = moved(before, 0.5f, 12);  // nodes about 7 apart
  const Forces run{.repulsion = 2.0f, .pull = 0.01f};

  // Nothing moved: the very forces of the fresh step.
  const TwoSteps still = afterAFreshStep(before, before, run);
  EXPECT_TRUE(still.held);
  EXPECT_EQ(differingBits(still.forces, forcesOf(before, run)), 0u);

  // Moved: close to a fresh step there, and much closer than the forces
  // before the move (the near pushes are not those of before).
  const TwoSteps step = afterAFreshStep(before, after, run);
  EXPECT_TRUE(step.held);
  const std::vector<Point> fresh = forcesOf(after, run);
  const double heldError = relativeError(step.forces, fresh);
  EXPECT_LT(heldError, 0.01);
  // A step that merely returned the old forces would have exactly the error on the right, and so
  // fail against half of it.
  EXPECT_LT(heldError, 0.5 * relativeError(forcesOf(before, run), fresh));

  // With every pair near (theta 0) nothing is held: the exact forces there.
  const std::vector<Point> few = uniform(1500, 13), fewAfter = moved(few, 0.002f, 14);
  const TwoSteps exact = afterAFreshStep(few, fewAfter, Forces{.theta = 0.0f});
  EXPECT_TRUE(exact.held);
  EXPECT_LT(relativeError(exact.forces, exactForces(fewAfter, 0.001f)), 1e-5);

  // The same bits on any number of threads.
  for (unsigned threads : {2u, 15u}) {
    Forces many = run;
    many.threads = threads;
    EXPECT_EQ(differingBits(afterAFreshStep(before, after, many).forces, step.forces), 0u)
        << threads;
  }
}

// Each case changes something that makes the far part of the first step unusable. The second step
// is allowed to hold but must refuse, and its forces must then equal those of a new ManyBody bit
// for bit.
TEST(ManyBody, AStepHoldsNothingWhenTheNodesOrSettingsChanged) {
  const std::vector<Point> points = uniform(5000, 15, 100.0f);
  const Forces run{.repulsion = 0.5f};
  std::vector<Point> lost = points;
  lost[17] = Point{kNaN, 1.0f};  // stops taking part
  std::vector<Point> more = points;
  more.push_back(Point{50.0f, 50.0f});
  std::vector<Point> crowded = points;
  // Forty nodes on one spot prevent holding even though nothing moves between the two steps.
  for (size_t i = 0; i < 40; ++i) crowded[i] = Point{10.0f, 10.0f};
  struct Case {
    const char* what;
    std::vector<Point> first, second;
    float secondRepulsion;
  };
  const Case cases[] = {
      {"a node no longer takes part", points, lost, -1.0f},
      {"a node more", points, more, -1.0f},
      {"nodes on one spot", crowded, crowded, -1.0f},
      {"another repulsion", points, points, 0.7f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TwoSteps step = afterAFreshStep(c.first, c.second, run, c.secondRepulsion);
    EXPECT_FALSE(step.held);
    Forces fresh = run;
    // The reference has to use the repulsion in force at the second step, or the 0.7 case would be
    // compared with forces for 0.5.
    if (c.secondRepulsion >= 0.0f) fresh.repulsion = c.secondRepulsion;
    EXPECT_EQ(differingBits(step.forces, forcesOf(c.second, fresh)), 0u);
  }

  // Every kFarFieldEvery-th step of a run is worked out afresh.
  WorkerPool pool(2);
  ManyBody body;
  body.setRepulsion(0.5f);
  std::vector<Point> forces(points.size());
  std::vector<bool> held;
  // One step more than two full rounds, so that the fresh steps at 0, kFarFieldEvery and twice
  // that are all seen. Each step after the first asks to hold, so the later fresh ones are
  // ManyBody's own decision.
  for (unsigned step = 0; step < 2 * ManyBody::kFarFieldEvery + 1; ++step) {
    body.compute(points.data(), points.size(), nullptr, forces.data(), pool, step > 0);
    held.push_back(body.heldFar());
  }
  for (unsigned step = 0; step < held.size(); ++step) {
    EXPECT_EQ(held[step], step % ManyBody::kFarFieldEvery != 0) << step;
  }
}
