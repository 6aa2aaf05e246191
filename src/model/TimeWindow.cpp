#include "model/TimeWindow.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

namespace {

// Entries per part of the checks below: under this the threads cost more
// than they save.
constexpr size_t kEntriesPerPart = 16384;

// True when the window's edges are the ones `known` holds, entry for entry;
// and in `heldSame`, when `held` is given, whether it equals `lists` (only
// worth anything when the window is the same). Both checks run on the pool in fixed parts; a window that differs
// anywhere is left to the plain walk, which finds where.
bool sameWindow(const RecordEdge* window, size_t length,
                const std::vector<std::pair<uint32_t, uint32_t>>& known,
                const NeighborLists* held, const NeighborLists& lists, bool& heldSame,
                WorkerPool& pool) {
  if (length != known.size()) return false;
  const bool checkHeld = held != nullptr && held->starts.size() == lists.starts.size() &&
                         held->targets.size() == lists.targets.size();
  const size_t startCount = checkHeld ? lists.starts.size() : 0;
  const size_t targetCount = checkHeld ? lists.targets.size() : 0;
  const size_t work = std::max({length, startCount, targetCount});
  const unsigned parts = partsFor(work, kEntriesPerPart, pool.threads());
  std::atomic<bool> windowDiffers{false}, heldDiffers{false};
  auto sameRun = [](const uint32_t* a, const uint32_t* b, size_t total, unsigned parts,
                    unsigned part) {
    const auto [first, past] = partRange(total, parts, part);
    return past == first ||
           std::memcmp(a + first, b + first, (past - first) * sizeof(uint32_t)) == 0;
  };
  pool.run(parts, [&](unsigned part) {
    const auto [first, past] = partRange(length, parts, part);
    bool differs = false;
    for (size_t i = first; i < past; ++i) {
      // Every entry of `known` names two nodes; an edge naming none (a
      // negative id turns into a huge one) never equals one, so the walk
      // below takes over wherever the window holds such an edge.
      differs |= known[i] != std::pair<uint32_t, uint32_t>{static_cast<uint32_t>(window[i].source),
                                                           static_cast<uint32_t>(window[i].target)};
    }
    if (differs) windowDiffers.store(true, std::memory_order_relaxed);
    if (checkHeld && (!sameRun(held->starts.data(), lists.starts.data(), startCount, parts, part) ||
                      !sameRun(held->targets.data(), lists.targets.data(), targetCount, parts,
                               part))) {
      heldDiffers.store(true, std::memory_order_relaxed);
    }
  });
  heldSame = checkHeld && !heldDiffers.load();
  return !windowDiffers.load();
}

}  // namespace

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
  if (window.lists.nodeCount() == count && count != 0) {
    // Checked in parts on the pool first; the walk below only runs when
    // something differs.
    const RecordEdge* edges = first != past ? &first.edge() : nullptr;
    size_t length = static_cast<size_t>(past - first);
    if (first == past && first != data.end()) {
      edges = &first.edge();  // the store's first edge alone
      length = 1;
    }
    bool heldSame = false;
    if (sameWindow(edges, length, known, held, window.lists, heldSame, pool)) {
      if (heldSame) return;  // the nodes hold them already
      window.lists.putInto(nodes, pool);
      return;
    }
  }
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
