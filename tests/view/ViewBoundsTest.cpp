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
