/*
 * Compares nodeStory on a pool of four with a story counted by a plain loop over 3.3 million
 * generated records. The loop keeps the first and last time and a map of partners, which is then
 * sorted by count and cut to three.
 */
#include "model/NodeActivity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "model/WorkerPool.h"

namespace {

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
  // Sources stay below 1009, so 1012 occurs only as a target, and 2000 in no record at all.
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
    // The map gives partners by rising id and the sort is stable, so equal counts keep the lower
    // id first.
    std::stable_sort(top.begin(), top.end(), [](auto& x, auto& y) { return x.second > y.second; });
    top.resize(std::min<size_t>(3, top.size()));
    EXPECT_EQ(story.topPartners, top) << id;
    EXPECT_EQ(nodeStory(store.edges(), {}, id, 3).topPartners, top) << id;
  }
}

}  // namespace
