#include "model/TimeWindow.h"

#include <iterator>

EdgeStore::const_iterator timestampBefore(const EdgeStore& data, double t) {
  auto past = data.upper_bound(t);  // first entry later than t
  if (past == data.begin()) return data.begin();  // t before every entry
  return data.lower_bound(std::prev(past)->first);
}

EdgeStore::const_iterator timestampAfter(const EdgeStore& data, double t) {
  auto past = data.upper_bound(t);
  // No entry between the window's key and t, so the first entry later than
  // t is the first one past the window.
  if (past == data.begin()) return data.begin();
  return past;
}

std::pair<EdgeStore::const_iterator, EdgeStore::const_iterator> findEdgeDataFor(
    const EdgeStore& data, double t) {
  return {timestampBefore(data, t), timestampAfter(data, t)};
}

void rebuildNeighbors(std::vector<Node>& nodes, const EdgeStore& data, double t,
                      ActiveWindow& window, const NeighborLists* held, WorkerPool& pool) {
  const auto [first, past] = findEdgeDataFor(data, t);
  const size_t count = nodes.size();
  // Most rebuilds find the window of the one before: a tick moves the time
  // on by a tenth of a second, and windows last seconds or longer. So the
  // walk through the window compares with the edges found last time, and
  // starts a list of its own only from the first edge that differs.
  const std::vector<std::pair<uint32_t, uint32_t>>& known = window.edges;
  std::vector<std::pair<uint32_t, uint32_t>>& fresh = window.scratch;
  size_t matched = 0;
  bool differs = window.lists.nodeCount() != count || (count == 0 && !window.lists.targets.empty());
  if (differs) fresh.clear();
  // Edges added by hand may name ids that have no node; they stay out of
  // the lists, so that nothing downstream indexes past the nodes.
  auto enter = [&](const std::pair<int32_t, int32_t>& edge) {
    const auto [source, target] = edge;
    if (source < 0 || target < 0 || static_cast<size_t>(source) >= count ||
        static_cast<size_t>(target) >= count) {
      return;
    }
    const std::pair<uint32_t, uint32_t> entry{static_cast<uint32_t>(source),
                                              static_cast<uint32_t>(target)};
    if (!differs) {
      if (matched < known.size() && known[matched] == entry) {
        ++matched;
        return;
      }
      differs = true;
      fresh.assign(known.begin(), known.begin() + static_cast<std::ptrdiff_t>(matched));
    }
    fresh.push_back(entry);
  };
  if (first != past) {
    for (auto it = first; it != past; ++it) enter(it->second);
  } else if (first != data.end()) {
    // Before the first time stamp the store's first edge stands alone.
    enter(first->second);
  }
  if (!differs && matched != known.size()) {
    differs = true;  // the window is a part of the one before
    fresh.assign(known.begin(), known.begin() + static_cast<std::ptrdiff_t>(matched));
  }
  if (differs) {
    window.edges.swap(fresh);
    window.lists.groupBySource(window.edges, count);
  }
  if (held && *held == window.lists) return;  // the nodes hold them already
  window.lists.putInto(nodes, pool);
}

double nextTimeStamp(const EdgeStore& data, double time, double minTime) {
  auto atOrAfter = data.lower_bound(time);
  if (atOrAfter == data.end()) return minTime;
  if (atOrAfter->first > time) return atOrAfter->first;
  auto next = timestampAfter(data, time);
  return next == data.end() ? minTime : next->first;
}
