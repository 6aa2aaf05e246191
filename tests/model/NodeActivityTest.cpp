#include "model/NodeActivity.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "model/WorkerPool.h"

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

// Millions of edges are read in parts on a pool: the story of one pass over
// the records, whichever parts hold the node (none, some, all).
TEST(NodeActivity, AStoryReadInPartsIsTheStoryOfOnePass) {
  std::vector<RecordEdge> records;
  constexpr int32_t kEdges = 3300000;
  for (int32_t i = 0; i < kEdges; ++i) {
    const int32_t a = i % 1009, b = (i * 7 + i / 1100000) % 1013;
    records.push_back({1.0e9 + i / 3, a, i == 2500000 ? a : b});
  }
  const EdgeStore store(records);
  WorkerPool pool(4);
  for (const int32_t id : {0, 5, 1012, 2000}) {
    NodeStory plain;
    std::map<int32_t, size_t> with;
    for (const RecordEdge& e : records) {
      if (e.source != id && e.target != id) continue;
      if (plain.edgesInAll++ == 0) plain.firstSeen = e.time;
      plain.lastSeen = e.time;
      ++with[e.source == id ? e.target : e.source];
    }
    const NodeStory story = nodeStory(store.edges(), store.edges().subspan(0, 10), id, 3, &pool);
    EXPECT_EQ(story.edgesInAll, plain.edgesInAll) << id;
    EXPECT_EQ(story.firstSeen, plain.firstSeen) << id;
    EXPECT_EQ(story.lastSeen, plain.lastSeen) << id;
    std::vector<std::pair<int32_t, size_t>> top(with.begin(), with.end());
    std::stable_sort(top.begin(), top.end(), [](auto& x, auto& y) { return x.second > y.second; });
    top.resize(std::min<size_t>(3, top.size()));
    EXPECT_EQ(story.topPartners, top) << id;
    EXPECT_EQ(nodeStory(store.edges(), {}, id, 3).topPartners, top) << id;
  }
}

}  // namespace
