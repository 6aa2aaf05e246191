// The pick rule in model coordinates: a press point through the drawing
// bounds into the model, the pick radius and its precision, and the lowest
// index winning.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "model/NodePicking.h"

namespace {

// A press at (x, y) pixels from the bottom-left of a 500 by 500 view with
// the default bounds (model -0.5 to 1.5 both ways).
Point pressInDefaultView(float x, float y) {
  return modelPointOfPress({x, y}, {500.0f, 500.0f}, Rect{{-0.5f, -0.5f}, {2.0f, 2.0f}});
}

}  // namespace

// With the default bounds and a view 500 wide and high the radius of 0.01 is
// 2.5 pixels around the node's centre.
TEST(NodePickingRule, APressWithinTheRadiusPicksTheNode) {
  const std::vector<Node> nodes = {Node(0.5f, 0.5f)};
  struct Case {
    float x, y;
    bool hit;
  };
  const Case cases[] = {
      {250, 250, true},  {252, 250, true},  {248, 250, true},  {250, 248, true},
      {250, 252, true},  {253, 250, false}, {247, 250, false}, {250, 247, false},
      {252, 252, false},  // 2 and 2 pixels: a squared distance of 0.000128
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pickNode(nodes, pressInDefaultView(c.x, c.y)), c.hit ? 0 : -1)
        << "press at " << c.x << ", " << c.y;
  }
  EXPECT_EQ(pickNode({}, pressInDefaultView(250, 250)), -1);

  // Bounds of other proportions: x from 0 to 1 over 400 pixels, y from 0 to
  // 1 over 200.
  const Point at = modelPointOfPress({100, 150}, {400, 200}, Rect{{0, 0}, {1, 1}});
  EXPECT_EQ(at, (Point{0.25f, 0.75f}));
  EXPECT_EQ(pickNode({Node(0.25f, 0.75f)}, at), 0);
  EXPECT_EQ(pickNode({Node(0.25f, 0.25f)}, at), -1);
}

TEST(NodePickingRule, TheLowestIndexWithinTheRadiusWins) {
  const std::vector<Node> nodes = {
      Node(0.9f, 0.9f),    // 0: far away
      Node(0.508f, 0.5f),  // 1: within the radius, not the nearest
      Node(0.5f, 0.5f),    // 2: right under the press
      Node(0.504f, 0.5f),  // 3
  };
  EXPECT_EQ(pickNode(nodes, {0.5f, 0.5f}), 1);
}

// The squared distance is formed in single precision and only then compared,
// in double precision, strictly below 0.0001. A node whose float distance
// rounds to the float just below 0.0001 is hit even where the exact distance
// is not below it; one whose float distance is the next float above is not;
// a position that is not a number never is.
TEST(NodePickingRule, TheSquaredDistanceIsFloatComparedInDouble) {
  const float justBelow = 0.0001f;  // 9.99999974737875e-05
  const float justAbove = std::nextafter(justBelow, 1.0f);
  ASSERT_LT(static_cast<double>(justBelow), 0.0001);
  ASSERT_GT(static_cast<double>(justAbove), 0.0001);

  // Offsets (dx, dy) whose float squared distance is `target`; with
  // `exactNotBelow` also one whose exact squared distance is at least 0.0001.
  auto offsetsFor = [](float target, bool exactNotBelow, float& dx, float& dy) {
    for (float x = 0.006f; x < 0.0061f; x = std::nextafter(x, 1.0f)) {
      const double rest = 0.0001 - static_cast<double>(x) * static_cast<double>(x);
      float y = std::nextafter(static_cast<float>(std::sqrt(rest)), 0.0f);
      for (int i = 0; i < 6; ++i, y = std::nextafter(y, 1.0f)) {
        const float d = x * x + y * y;
        const double exact = static_cast<double>(x) * static_cast<double>(x) +
                             static_cast<double>(y) * static_cast<double>(y);
        if (d == target && (!exactNotBelow || exact >= 0.0001)) {
          dx = x;
          dy = y;
          return true;
        }
      }
    }
    return false;
  };
  struct Case {
    const char* what;
    float target;
    bool exactNotBelow;
    bool hit;
  };
  const Case cases[] = {
      {"float distance just below, exact distance not below", justBelow, true, true},
      {"float distance the next float above", justAbove, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float dx = 0.0f, dy = 0.0f;
    ASSERT_TRUE(offsetsFor(c.target, c.exactNotBelow, dx, dy));
    EXPECT_EQ(pickNode({Node(-dx, -dy)}, {0.0f, 0.0f}), c.hit ? 0 : -1);
  }

  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(pickNode({Node(nan, 0.0f), Node(0.0f, 0.0f)}, {0.0f, 0.0f}), 1);
  EXPECT_EQ(pickNode({Node(0.0f, 0.0f)}, {nan, 0.0f}), -1);
}
