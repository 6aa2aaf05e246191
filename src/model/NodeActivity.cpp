/*
 * Turns edge lists into figures per node. countActivity fills a NodeActivity from the active
 * edges, and busiestNodes ranks nodes by the counts found there, so it needs countActivity to have
 * run for the current edges. nodeStory uses neither: it scans the whole edge list for one node, in
 * parts that may run on a pool, and merges the parts in list order. Both rankings settle equal
 * counts by the smaller id.
 */
#include "model/NodeActivity.h"

#include <algorithm>

#include "model/WorkerPool.h"

void countActivity(EdgeSpan active, size_t nodeCount, NodeActivity& activity) {
  activity.activeEdges.assign(nodeCount, 0);
  activity.lastActive.assign(nodeCount, NodeActivity::kNever);
  // Each end is checked by itself: with 10 nodes, an edge from 3 to 12 still counts for node 3.
  // The sign is tested before the cast, which would turn a negative id into a huge index.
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
    // An id beyond the end of a non-empty mask counts as hidden.
    if (!shown.empty() && (id >= shown.size() || shown[id] == 0)) continue;
    busiest.push_back(static_cast<int32_t>(id));
  }
  // No two ids compare equal, so which nodes make the cut is fixed although nth_element is not
  // stable.
  auto busier = [&activity](int32_t a, int32_t b) {
    const uint32_t edgesA = activity.activeEdges[static_cast<size_t>(a)];
    const uint32_t edgesB = activity.activeEdges[static_cast<size_t>(b)];
    return edgesA != edgesB ? edgesA > edgesB : a < b;
  };
  // Moves the `count` busiest to the front in no set order, so that the sort below handles those
  // alone.
  if (busiest.size() > count) {
    std::nth_element(busiest.begin(), busiest.begin() + static_cast<std::ptrdiff_t>(count),
                     busiest.end(), busier);
    busiest.resize(count);
  }
  std::sort(busiest.begin(), busiest.end(), busier);
  return busiest;
}

NodeStory nodeStory(EdgeSpan all, EdgeSpan active, int32_t id, size_t partners, WorkerPool* pool) {
  NodeStory story;
  story.id = id;
  // A scan of the ends alone (a time is read only for the node's own
  // edges), in fixed parts merged in order: the same story as one pass, in
  // a few milliseconds on tens of millions of edges.
  constexpr size_t kPartEdges = size_t{1} << 20;
  struct Part {
    size_t edges = 0;
    double first = NodeActivity::kNever;
    double last = NodeActivity::kNever;
    std::vector<int32_t> partners;  // the other end of each of its edges
  };
  const std::span<const EdgeEnds> ends = all.empty() ? std::span<const EdgeEnds>() : all.ends();
  // Rounded up so that a remainder gets its own part: 2,500,000 edges give 3 parts, no edges give
  // none.
  const size_t count = (ends.size() + kPartEdges - 1) / kPartEdges;
  std::vector<Part> parts(count);
  // Each call writes to parts[p] alone, so the parts can run at once without a lock.
  const auto scan = [&](unsigned p) {
    Part& part = parts[p];
    const size_t past = std::min(ends.size(), (p + size_t{1}) * kPartEdges);
    for (size_t i = p * kPartEdges; i < past; ++i) {
      const EdgeEnds edge = ends[i];
      if (edge.source != id && edge.target != id) continue;
      const double time = all.time(i);
      // The edges come in time order, so the first match is the part's earliest.
      if (part.edges++ == 0) part.first = time;
      part.last = std::max(part.last, time);
      part.partners.push_back(edge.source == id ? edge.target : edge.source);
    }
  };
  if (pool != nullptr && count > 1) {
    pool->run(static_cast<unsigned>(count), scan);
  } else {
    for (unsigned p = 0; p < count; ++p) scan(p);
  }
  // Partners counted in a table indexed by id (a busy node of a big log
  // has millions of edges), the ids met listed in order of first meeting.
  int32_t largest = -1;
  for (const Part& part : parts) {
    if (part.edges == 0) continue;
    // edgesInAll is still 0 at the first part that has edges, which makes firstSeen the earliest
    // time.
    if (story.edgesInAll == 0) story.firstSeen = part.first;
    story.edgesInAll += part.edges;
    story.lastSeen = std::max(story.lastSeen, part.last);
    for (const int32_t partner : part.partners) largest = std::max(largest, partner);
  }
  // Without partners `largest` stays -1 and the table is empty.
  std::vector<uint32_t> edgesWith(static_cast<size_t>(largest + 1), 0);
  std::vector<int32_t> met;
  for (const Part& part : parts) {
    for (const int32_t partner : part.partners) {
      if (partner < 0) continue;
      if (edgesWith[static_cast<size_t>(partner)]++ == 0) met.push_back(partner);
    }
  }
  for (const RecordEdge& edge : active) {
    // A loop is one edge here, unlike in countActivity, where it adds two.
    if (edge.source == id || edge.target == id) ++story.activeNow;
  }
  for (const int32_t partner : met) story.topPartners.emplace_back(partner, edgesWith[static_cast<size_t>(partner)]);
  auto more = [](const std::pair<int32_t, size_t>& a, const std::pair<int32_t, size_t>& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  };
  // Sorts no more than the partners kept; the rest stay unordered and are cut off.
  const size_t kept = std::min(partners, story.topPartners.size());
  std::partial_sort(story.topPartners.begin(),
                    story.topPartners.begin() + static_cast<std::ptrdiff_t>(kept),
                    story.topPartners.end(), more);
  story.topPartners.resize(kept);
  return story;
}
