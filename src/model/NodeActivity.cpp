#include "model/NodeActivity.h"

#include <algorithm>
#include <unordered_map>

void countActivity(EdgeSpan active, size_t nodeCount, NodeActivity& activity) {
  activity.activeEdges.assign(nodeCount, 0);
  activity.lastActive.assign(nodeCount, NodeActivity::kNever);
  auto count = [&activity, nodeCount](int32_t id, double time) {
    if (id < 0 || static_cast<size_t>(id) >= nodeCount) return;
    const auto at = static_cast<size_t>(id);
    ++activity.activeEdges[at];
    activity.lastActive[at] = std::max(activity.lastActive[at], time);
  };
  for (const RecordEdge& edge : active) {
    count(edge.source, edge.time);
    count(edge.target, edge.time);
  }
  activity.mostActiveEdges = 0;
  for (const uint32_t edges : activity.activeEdges) {
    activity.mostActiveEdges = std::max(activity.mostActiveEdges, edges);
  }
}

std::vector<int32_t> busiestNodes(const NodeActivity& activity, std::span<const uint8_t> shown,
                                  size_t count) {
  std::vector<int32_t> busiest;
  if (count == 0) return busiest;
  for (size_t id = 0; id < activity.activeEdges.size(); ++id) {
    if (activity.activeEdges[id] == 0) continue;
    if (!shown.empty() && (id >= shown.size() || shown[id] == 0)) continue;
    busiest.push_back(static_cast<int32_t>(id));
  }
  auto busier = [&activity](int32_t a, int32_t b) {
    const uint32_t edgesA = activity.activeEdges[static_cast<size_t>(a)];
    const uint32_t edgesB = activity.activeEdges[static_cast<size_t>(b)];
    return edgesA != edgesB ? edgesA > edgesB : a < b;
  };
  if (busiest.size() > count) {
    std::nth_element(busiest.begin(), busiest.begin() + static_cast<std::ptrdiff_t>(count),
                     busiest.end(), busier);
    busiest.resize(count);
  }
  std::sort(busiest.begin(), busiest.end(), busier);
  return busiest;
}

NodeStory nodeStory(EdgeSpan all, EdgeSpan active, int32_t id,
                    size_t partners) {
  NodeStory story;
  story.id = id;
  std::unordered_map<int32_t, size_t> edgesWith;
  for (const RecordEdge& edge : all) {
    if (edge.source != id && edge.target != id) continue;
    ++story.edgesInAll;
    if (story.firstSeen == NodeActivity::kNever) story.firstSeen = edge.time;
    story.lastSeen = std::max(story.lastSeen, edge.time);
    if (edge.source == id) ++edgesWith[edge.target];
    if (edge.target == id && edge.source != id) ++edgesWith[edge.source];
  }
  for (const RecordEdge& edge : active) {
    if (edge.source == id || edge.target == id) ++story.activeNow;
  }
  story.topPartners.assign(edgesWith.begin(), edgesWith.end());
  auto more = [](const std::pair<int32_t, size_t>& a, const std::pair<int32_t, size_t>& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  };
  const size_t kept = std::min(partners, story.topPartners.size());
  std::partial_sort(story.topPartners.begin(),
                    story.topPartners.begin() + static_cast<std::ptrdiff_t>(kept),
                    story.topPartners.end(), more);
  story.topPartners.resize(kept);
  return story;
}
