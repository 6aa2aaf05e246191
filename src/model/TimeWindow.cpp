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
bool sameWindow(const EdgeEnds* window, size_t length,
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

EdgeRange latestStampRange(const EdgeStore& data, double t) {
  const size_t past = data.upperBound(t);  // the first edge later than t
  if (past == 0) return EdgeRange{0, 0};   // t before every edge
  // No edge lies between the window's stamp and t, so the first edge later
  // than t is the first one past the window.
  return EdgeRange{data.lowerBound(data.time(past - 1)), past};
}

EdgeStore::const_iterator timestampBefore(const EdgeStore& data, double t) {
  return data.at(latestStampRange(data, t).first);
}

EdgeStore::const_iterator timestampAfter(const EdgeStore& data, double t) {
  return data.at(latestStampRange(data, t).past);
}

std::pair<EdgeStore::const_iterator, EdgeStore::const_iterator> findEdgeDataFor(
    const EdgeStore& data, double t) {
  const EdgeRange window = latestStampRange(data, t);
  return {data.at(window.first), data.at(window.past)};
}

void rebuildNeighbors(std::vector<Node>& nodes, const EdgeStore& data, double t,
                      ActiveWindow& window, const NeighborLists* held, WorkerPool& pool) {
  const std::span<const EdgeEnds> all = data.ends();
  EdgeRange range = latestStampRange(data, t);
  // Before the first time stamp the store's first edge stands alone.
  if (range.empty() && !all.empty()) range = EdgeRange{0, 1};
  const std::span<const EdgeEnds> active = all.subspan(range.first, range.size());
  const size_t count = nodes.size();
  // Most rebuilds find the window of the one before: a tick moves the time
  // on by a tenth of a second, and windows last seconds or longer. So the
  // walk through the window compares with the edges found last time, and
  // starts a list of its own only from the first edge that differs.
  const std::vector<std::pair<uint32_t, uint32_t>>& known = window.edges;
  if (window.lists.nodeCount() == count && count != 0) {
    // Checked in parts on the pool first; the walk below only runs when
    // something differs.
    bool heldSame = false;
    if (sameWindow(active.empty() ? nullptr : active.data(), active.size(), known, held, window.lists, heldSame,
                   pool)) {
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
  auto enter = [&](const EdgeEnds& edge) {
    const int32_t source = edge.source, target = edge.target;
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
  for (const EdgeEnds& edge : active) enter(edge);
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
  const size_t atOrAfter = data.lowerBound(time);
  if (atOrAfter == data.size()) return minTime;
  if (data.time(atOrAfter) > time) return data.time(atOrAfter);
  const size_t next = latestStampRange(data, time).past;
  return next == data.size() ? minTime : data.time(next);
}

EdgeRange activeRangeAt(const EdgeStore& data, double t, double length) {
  if (!(length > 0.0)) {
    const EdgeRange window = latestStampRange(data, t);
    // Before the first stamp the first edge stands alone.
    if (window.empty() && !data.empty()) return EdgeRange{0, 1};
    return window;
  }
  const size_t past = data.upperBound(t);
  if (length == kWholePast) return EdgeRange{0, past};
  const size_t first = data.upperBound(t - length);
  return EdgeRange{std::min(first, past), past};
}

size_t upperBoundNear(const EdgeStore& data, double t, size_t hint) {
  const size_t size = data.size();
  hint = std::min(hint, size);
  const auto later = [&](size_t i) { return t < data.time(i); };
  // The answer lies in [low, high]; gallop from the hint until it does.
  size_t low = 0, high = size;
  if (hint < size && !later(hint)) {
    low = hint + 1;
    for (size_t step = 1; low < size; step *= 2) {
      const size_t probe = std::min(size - 1, low + step - 1);
      if (later(probe)) {
        high = probe;
        break;
      }
      low = probe + 1;
    }
    if (low >= size) return size;
  } else {
    high = hint;
    for (size_t step = 1; high > 0; step *= 2) {
      const size_t probe = high >= step ? high - step : 0;
      if (!later(probe)) {
        low = probe + 1;
        break;
      }
      high = probe;
    }
  }
  // The probes of std::partition_point over [low, high).
  size_t length = high - low;
  while (length > 0) {
    const size_t half = length / 2;
    if (!later(low + half)) {
      low += half + 1;
      length -= half + 1;
    } else {
      length = half;
    }
  }
  return low;
}

EdgeRange SlidingWindow::moveTo(std::vector<Node>& nodes, const EdgeStore& data, double t,
                                double length) {
  const std::span<const EdgeEnds> edges = data.ends();
  const size_t count = nodes.size();
  const bool same = valid_ && store_ == edges.data() && storeSize_ == edges.size() &&
                    nodeCount_ == count && length_ == length;
  if (!same) {
    const EdgeRange to = activeRangeAt(data, t, length);
    for (Node& node : nodes) node.neighbors.clear();
    counts_.assign(count, 0);
    fill(nodes, edges, to);
    valid_ = true;
    store_ = edges.data();
    storeSize_ = edges.size();
    nodeCount_ = count;
    length_ = length;
    range_ = to;
    return to;
  }

  const EdgeRange from = range_;
  EdgeRange to;
  to.past = upperBoundNear(data, t, from.past);
  to.first = length == kWholePast ? 0 : std::min(upperBoundNear(data, t - length, from.first), to.past);
  if (to == from) return to;

  const bool forward = to.first >= from.first && to.past >= from.past && to.first <= from.past;
  const bool back = !forward && to.first <= from.first && to.past <= from.past && to.past >= from.first;
  if (forward || back) {
    slide(nodes, edges, from, to, forward);
  } else {
    // No overlap (or a window that grew or shrank at both ends): the lists
    // of the sources held are emptied, then filled from the new window.
    if (from.size() < count) {
      for (size_t e = from.first; e < from.past; ++e) {
        const EdgeEnds& edge = edges[e];
        if (namesNodes(edge, count)) nodes[static_cast<size_t>(edge.source)].neighbors.clear();
      }
    } else {
      for (Node& node : nodes) node.neighbors.clear();
    }
    fill(nodes, edges, to);
  }
  range_ = to;
  return to;
}

void SlidingWindow::slide(std::vector<Node>& nodes, std::span<const EdgeEnds> edges, EdgeRange from,
                          EdgeRange to, bool forward) {
  const size_t count = nodes.size();
  std::vector<uint32_t>& touched = touched_;
  // The source of edge e when it names two nodes, else count.
  auto sourceHere = [&](size_t e) -> size_t {
    const EdgeEnds& edge = edges[e];
    return namesNodes(edge, count) ? static_cast<size_t>(edge.source) : count;
  };
  auto countSources = [&](size_t first, size_t past) {
    for (size_t e = first; e < past; ++e) {
      const size_t source = sourceHere(e);
      if (source == count) continue;
      if (counts_[source]++ == 0) touched.push_back(static_cast<uint32_t>(source));
    }
  };
  if (forward) {
    // The leaving edges are the first ones of their sources' lists, the
    // entering ones come after every edge held.
    countSources(from.first, to.first);
    for (const uint32_t v : touched) {
      std::vector<uint32_t>& list = nodes[v].neighbors;
      // (A list shortened by other hands since gives up what it has.)
      list.erase(list.begin(),
                 list.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(counts_[v], list.size())));
      counts_[v] = 0;
    }
    touched.clear();
    for (size_t e = from.past; e < to.past; ++e) {
      const size_t source = sourceHere(e);
      if (source != count) nodes[source].neighbors.push_back(static_cast<uint32_t>(edges[e].target));
    }
    return;
  }
  // Back: the leaving edges are the last ones of their sources' lists, the
  // entering ones come before every edge held, in store order.
  for (size_t e = to.past; e < from.past; ++e) {
    const size_t source = sourceHere(e);
    if (source == count) continue;
    std::vector<uint32_t>& list = nodes[source].neighbors;
    if (!list.empty()) list.pop_back();
  }
  countSources(to.first, from.first);
  for (const uint32_t v : touched) {
    std::vector<uint32_t>& list = nodes[v].neighbors;
    list.insert(list.begin(), counts_[v], 0u);
    counts_[v] = 0;  // from here on the node's cursor into its new entries
  }
  for (size_t e = to.first; e < from.first; ++e) {
    const size_t source = sourceHere(e);
    if (source != count) nodes[source].neighbors[counts_[source]++] = static_cast<uint32_t>(edges[e].target);
  }
  for (const uint32_t v : touched) counts_[v] = 0;
  touched.clear();
}

void SlidingWindow::fill(std::vector<Node>& nodes, std::span<const EdgeEnds> edges, EdgeRange to) {
  const size_t count = nodes.size();
  for (size_t e = to.first; e < to.past; ++e) {
    const EdgeEnds& edge = edges[e];
    if (!namesNodes(edge, count)) continue;
    nodes[static_cast<size_t>(edge.source)].neighbors.push_back(static_cast<uint32_t>(edge.target));
  }
}
