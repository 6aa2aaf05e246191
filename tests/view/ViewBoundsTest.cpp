#include "view/ViewBounds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(FollowCamera, FitsTheShownNodesAtTheViewsProportions) {
  std::vector<Node> nodes = {{0, 0}, {1, 1}, {100, 100}, {0.5f, 0.25f}};
  const std::vector<uint8_t> shown = {1, 1, 0, 1};
  const auto fit = boundsFittingNodes(nodes, {1600, 900}, {{0, 0}, {1, 1}}, 0.05, shown);
  ASSERT_TRUE(fit);
  EXPECT_FLOAT_EQ(fit->size.height, 1.1f);
  EXPECT_FLOAT_EQ(fit->size.width / fit->size.height, 16.0f / 9.0f);  // circles stay circles
  EXPECT_FLOAT_EQ(fit->origin.x + fit->size.width / 2, 0.5f);
  EXPECT_FALSE(boundsFittingNodes(nodes, {100, 100}, {{0, 0}, {1, 1}}, 0.05,
                                  std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(FollowCamera, AimsAtTheBulkOfTheNodesNotAtAFewStrays) {
  // A hundred nodes on a grid over the unit square.
  std::vector<Node> grid;
  for (int i = 0; i < 100; ++i) grid.push_back({(i % 10) / 9.0f, (i / 10) / 9.0f});
  const Size square{100, 100};
  const Rect current{{0, 0}, {1, 1}};
  const auto bulk = *boundsFittingNodes(grid, square, current);
  auto with = [&](std::vector<Node> extra) {
    std::vector<Node> nodes = grid;
    nodes.insert(nodes.end(), extra.begin(), extra.end());
    return nodes;
  };
  const float nan = std::nanf("");
  struct Case {
    std::vector<Node> nodes;
    std::vector<uint8_t> shown;
    bool bulkOnly;
    const char* what;
  };
  const Case cases[] = {
      {grid, {}, true, "no stray: the box of them all"},
      {with({{1000, 1000}}), {}, true, "one stray far out is left out"},
      {with({{-50, 3}, {70, -900}, {1e6f, 0}}), {}, true, "three of 103 (under 5 %) left out"},
      {with({{nan, 0}, {0, INFINITY}}), {}, true, "positions not finite do not count"},
  };
  for (const Case& c : cases) {
    const auto aim = boundsFollowingNodes(c.nodes, square, current, c.shown);
    ASSERT_TRUE(aim) << c.what;
    EXPECT_EQ(aim->origin.x, bulk.origin.x) << c.what;
    EXPECT_EQ(aim->size.width, bulk.size.width) << c.what;
    EXPECT_EQ(aim->size.height, bulk.size.height) << c.what;
  }
  // Among fewer than twenty nodes none is left out: the stray counts.
  const std::vector<Node> few = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {100, 100}};
  EXPECT_EQ(boundsFollowingNodes(few, square, current)->size.width,
            boundsFittingNodes(few, square, current)->size.width);
  // Only the shown ones are followed: a stray not shown does not count,
  // and of the grid shown half, the box of that half.
  std::vector<uint8_t> lowerHalf(101, 0);
  for (int i = 0; i < 50; ++i) lowerHalf[static_cast<size_t>(i)] = 1;
  const auto half = boundsFollowingNodes(with({{1000, 1000}}), square, current, lowerHalf);
  ASSERT_TRUE(half);
  EXPECT_FLOAT_EQ(half->origin.y + half->size.height / 2, (4.0f / 9.0f) / 2);
  EXPECT_FALSE(boundsFollowingNodes(grid, square, current, std::vector<uint8_t>(100, 0)));
}

TEST(FollowCamera, GlidesMostOfTheWayInHalfASecond) {
  const Rect from{{0, 0}, {1, 1}}, to{{10, -10}, {4, 2}};
  EXPECT_EQ(glidedBounds(from, to, 0.0)->origin.x, 0.0f);
  // Thirty frames a second: after 15 frames, 95 % of the way or more.
  Rect at = from;
  for (int frame = 0; frame < 15; ++frame) at = *glidedBounds(at, to, 1.0 / 30.0);
  EXPECT_GT(at.origin.x, 9.5f);
  EXPECT_LT(at.origin.x, 10.0f);
  EXPECT_NEAR(at.size.width, 4.0f, 0.16f);
  // The same way in one step of half a second as in 15 of a thirtieth.
  EXPECT_NEAR(glidedBounds(from, to, 0.5)->origin.x, at.origin.x, 1e-4);
  EXPECT_FALSE(glidedBounds(from, {{0, 0}, {-1, 0}}, 10.0));
}

}  // namespace
