/*
 * Checks how a stretch of timed edges is turned into per-node counts, a ranking and one node's
 * story, on seven hand-made edges. countActivity fills a NodeActivity that busiestNodes then
 * ranks, so the count has to come first; nodeStory works from the edge spans alone. The expected
 * values are worked out by hand from kAll, so a changed edge there changes them.
 */
#include "model/NodeActivity.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Five people; the active edges are the last four.
const std::vector<RecordEdge> kAll = {
    {10, 0, 1}, {20, 0, 2}, {30, 1, 0}, {40, 3, 3}, {50, 0, 1}, {60, 2, 1}, {70, 0, 9},
};
const EdgeStore kStore(kAll);
EdgeSpan all() { return kStore.edges(); }
EdgeSpan active() { return all().subspan(3, kAll.size() - 3); }

TEST(NodeActivity, CountsBothEndsAndTheLatestTime) {
  NodeActivity activity;
  activity.activeEdges.assign(50, 7);  // reused vectors start again
  countActivity(active(), 5, activity);
  // The active edges are 3-3, 0-1, 2-1 and 0-9. The loop at 3 has both its ends there, so it
  // counts 2.
  EXPECT_EQ(activity.activeEdges, (std::vector<uint32_t>{2, 2, 1, 2, 0}));
  EXPECT_EQ(activity.lastActive[0], 70.0);  // the end at id 9 is past the nodes
  EXPECT_EQ(activity.lastActive[1], 60.0);
  EXPECT_EQ(activity.lastActive[3], 40.0);
  EXPECT_EQ(activity.lastActive[4], NodeActivity::kNever);
  EXPECT_EQ(activity.mostActiveEdges, 2u);
}

TEST(NodeActivity, BusiestNodesAreRankedByActiveEdgesThenId) {
  NodeActivity activity;
  countActivity(active(), 5, activity);
  EXPECT_EQ(busiestNodes(activity, {}, 0), std::vector<int32_t>{});
  EXPECT_EQ(busiestNodes(activity, {}, 2), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(busiestNodes(activity, {}, 10), (std::vector<int32_t>{0, 1, 3, 2}));
  // Node 4 is shown but has no active edge, so it stays out of the ranking.
  const std::vector<uint8_t> shown = {0, 1, 1, 0, 1};
  EXPECT_EQ(busiestNodes(activity, shown, 10), (std::vector<int32_t>{1, 2}));
}

TEST(NodeActivity, AStoryCountsEdgesTimesAndPartners) {
  const NodeStory story = nodeStory(all(), active(), 0, 2);
  EXPECT_EQ(story.edgesInAll, 5u);
  EXPECT_EQ(story.activeNow, 2u);
  EXPECT_EQ(story.firstSeen, 10.0);
  EXPECT_EQ(story.lastSeen, 70.0);
  // 1 three times (either direction), then 2 and 9 once each: 2 first.
  EXPECT_EQ(story.topPartners, (std::vector<std::pair<int32_t, size_t>>{{1, 3}, {2, 1}}));

  const NodeStory loop = nodeStory(all(), active(), 3);
  EXPECT_EQ(loop.edgesInAll, 1u);
  EXPECT_EQ(loop.topPartners, (std::vector<std::pair<int32_t, size_t>>{{3, 1}}));

  const NodeStory nobody = nodeStory(all(), active(), 4);
  EXPECT_EQ(nobody.edgesInAll, 0u);
  EXPECT_EQ(nobody.firstSeen, NodeActivity::kNever);
  EXPECT_TRUE(nobody.topPartners.empty());
}

}  // namespace
