#include "model/WalkIndex.h"

#include <algorithm>
#include <atomic>

namespace {

// Items per part of the passes of a build: below that a thread costs more
// than its share of the work saves. A few parts per thread, taken as
// threads come free.
constexpr size_t kItemsPerPart = 4096;
constexpr unsigned kPartsPerThread = 4;
// How many entries leaving the front or the back of a list are looked for
// before a changed list is taken out and put in whole.
constexpr uint32_t kEndsTried = 16;

// Where the run of a node starts when `entries` entries (gaps aside) come
// before it and a gap follows about every gapEvery entries.
size_t withGaps(size_t entries, uint32_t gapEvery) {
  return gapEvery == 0 ? entries : entries + entries / gapEvery;
}
// The gaps after the last run, so that it too has room to grow.
size_t tailGaps(uint32_t gapEvery) { return gapEvery; }

// Gives run v of `starts` `need` more room, taken from the gaps at the ends
// of the runs after it (each run's entries are its first lengths[u]): those
// runs move on, each by as much as the runs before it still lack, so that
// the ones between come out without gaps. move(from, to, run) moves one
// entry, gap(at, run) empties one. Every entry moves on, the last one
// first, so none is written over before it moved. False, with nothing
// moved, when the runs after it hold too few gaps before more than
// `budget` entries would move.
template <typename Move, typename Gap>
bool growRun(std::vector<uint32_t>& starts, const std::vector<uint32_t>& lengths, uint32_t v,
             uint32_t need, size_t& budget, Move&& move, Gap&& gap) {
  const auto count = static_cast<uint32_t>(starts.size() - 1);
  size_t room = 0, moved = 0;
  uint32_t w = v;
  while (room < need) {
    if (++w >= count) return false;
    room += starts[w + 1] - starts[w] - lengths[w];
    moved += lengths[w];
    if (moved > budget) return false;
  }
  budget -= moved;
  const uint32_t oldFirst = starts[v + 1];
  // Run u's new start: v's room, then the runs between without gaps.
  auto to = static_cast<uint32_t>(oldFirst + need + (moved - lengths[w]));
  for (uint32_t u = w; u > v; --u) {
    const uint32_t from = starts[u];
    for (uint32_t j = lengths[u]; j-- > 0;) move(from + j, to + j, u);
    starts[u] = to;
    if (u - 1 > v) to -= lengths[u - 1];
  }
  for (uint32_t at = oldFirst; at < oldFirst + need; ++at) gap(at, v);
  for (uint32_t at = starts[w] + lengths[w]; at < starts[w + 1]; ++at) gap(at, w);
  return true;
}

}  // namespace

void WalkIndex::build(const std::vector<Node>& nodes, WorkerPool& pool, uint32_t gapEvery) {
  gapped_ = gapEvery != 0;
  const size_t count = nodes.size();
  if (count == 0) {
    for (std::vector<uint32_t>* list : {&lists.starts, &lists.targets, &lengths, &sources, &pullSlots}) {
      list->clear();
    }
    for (TargetPulls* pulls : {&before, &after}) {
      for (std::vector<uint32_t>* list : {&pulls->starts, &pulls->counts, &pulls->nodes, &pulls->edges}) {
        list->clear();
      }
      pulls->terms.clear();
    }
    entries_ = pulls_ = 0;
    return;
  }

  // The runs of own edges, in parts on the pool: each part's entries
  // counted, the parts' offsets summed in order, then each part's runs
  // written, gaps, the edges' sources and their want of a pull included,
  // and the pulls on each target counted.
  const unsigned parts = partsFor(count, kItemsPerPart, kPartsPerThread * pool.threads());
  std::vector<size_t>& partStart = partStarts_;
  partStart.assign(size_t{parts} + 1, 0);
  for (TargetPulls* pulls : {&before, &after}) pulls->counts.resize(count);
  pool.run(parts, [&](unsigned part) {
    const auto [first, past] = partRange(count, parts, part);
    size_t total = 0;
    for (size_t v = first; v < past; ++v) {
      total += nodes[v].neighbors.size();
      before.counts[v] = 0;
      after.counts[v] = 0;
    }
    partStart[part + 1] = total;
  });
  for (unsigned part = 0; part < parts; ++part) partStart[part + 1] += partStart[part];
  entries_ = partStart[parts];
  const size_t capacity = withGaps(entries_, gapEvery) + tailGaps(gapEvery);
  lists.starts.resize(count + 1);
  lists.starts[count] = static_cast<uint32_t>(capacity);
  lists.targets.resize(capacity);
  lengths.resize(count);
  sources.resize(capacity);
  pullSlots.resize(capacity);
  pool.run(parts, [&](unsigned part) {
    const auto [first, past] = partRange(count, parts, part);
    uint32_t* const targets = lists.targets.data();
    uint32_t* const runSources = sources.data();
    size_t at = partStart[part];
    // Lists are short: plain loops beat calls to copy them.
    for (size_t v = first; v < past; ++v) {
      const std::vector<uint32_t>& list = nodes[v].neighbors;
      const uint32_t* entries = list.data();
      const size_t length = list.size();
      const size_t start = withGaps(at, gapEvery);
      at += length;
      const size_t end = v + 1 < count ? withGaps(at, gapEvery) : capacity;
      lists.starts[v] = static_cast<uint32_t>(start);
      lengths[v] = static_cast<uint32_t>(length);
      for (size_t i = 0; i < length; ++i) {
        const uint32_t o = entries[i];
        targets[start + i] = o;
        // The pulls counted by target, for buildPulls to file.
        if (o < count && o != v) {
          std::atomic_ref<uint32_t>((o > v ? before : after).counts[o]).fetch_add(1, std::memory_order_relaxed);
        }
      }
      for (size_t i = start + length; i < end; ++i) targets[i] = kNoTarget;
      for (size_t i = start; i < end; ++i) runSources[i] = static_cast<uint32_t>(v);
      std::fill(pullSlots.begin() + static_cast<std::ptrdiff_t>(start),
                pullSlots.begin() + static_cast<std::ptrdiff_t>(end), kNoPull);
    }
  });
  buildPulls(pool, gapEvery);
}

void WalkIndex::buildPulls(WorkerPool& pool, uint32_t gapEvery) {
  const auto count = static_cast<uint32_t>(nodeCount());
  const auto edges = static_cast<uint32_t>(edgeCapacity());
  const uint32_t* targets = lists.targets.data();
  const unsigned threads = pool.threads();
  const unsigned nodeParts = partsFor(count, kItemsPerPart, kPartsPerThread * threads);
  const unsigned edgeParts = partsFor(edges, kItemsPerPart, kPartsPerThread * threads);

  // A counting sort of the pulls by target (build counted them), each run
  // then put in edge order: filed through atomic cursors, so the index is
  // the same whatever the parts.
  // Each run's start, in parts: the parts' pulls summed, then each
  // part's starts written from its offset (the filing cursors with them).
  std::vector<size_t>& partStart = partStarts_;
  partStart.assign(2 * (size_t{nodeParts} + 1), 0);
  pool.run(nodeParts, [&](unsigned part) {
    const auto [first, past] = partRange(count, nodeParts, part);
    size_t held[2] = {0, 0};
    for (size_t o = first; o < past; ++o) {
      held[0] += before.counts[o];
      held[1] += after.counts[o];
    }
    partStart[part + 1] = held[0];
    partStart[nodeParts + 1 + part + 1] = held[1];
  });
  pulls_ = 0;
  for (unsigned which = 0; which < 2; ++which) {
    TargetPulls& pulls = which == 0 ? before : after;
    size_t* const offsets = partStart.data() + which * (size_t{nodeParts} + 1);
    for (unsigned part = 0; part < nodeParts; ++part) offsets[part + 1] += offsets[part];
    const size_t held = offsets[nodeParts];
    const size_t total = withGaps(held, gapEvery) + tailGaps(gapEvery);
    pulls.starts.resize(size_t{count} + 1);
    pulls.starts[count] = static_cast<uint32_t>(total);
    pulls_ += held;
    pulls.nodes.resize(total);
    pulls.edges.resize(total);
    pulls.terms.resize(total);
  }
  // The cursors live on from one index to the next: fresh pages for them
  // every time would cost more than filling them.
  nextBefore_.resize(count);
  nextAfter_.resize(count);
  pool.run(nodeParts, [&](unsigned part) {
    const auto [first, past] = partRange(count, nodeParts, part);
    for (unsigned which = 0; which < 2; ++which) {
      TargetPulls& pulls = which == 0 ? before : after;
      uint32_t* const next = (which == 0 ? nextBefore_ : nextAfter_).data();
      size_t held = partStart[which * (size_t{nodeParts} + 1) + part];
      for (size_t o = first; o < past; ++o) {
        const auto start = static_cast<uint32_t>(withGaps(held, gapEvery));
        pulls.starts[o] = start;
        next[o] = start;
        held += pulls.counts[o];
      }
    }
  });
  pool.run(edgeParts, [&](unsigned part) {
    const auto [first, past] = partRange(edges, edgeParts, part);
    for (size_t e = first; e < past; ++e) {
      const uint32_t v = sources[e], o = targets[e];
      if (o >= count || o == v) continue;
      const bool later = o > v;  // the target comes after its source: pulled before its own edges
      TargetPulls& pulls = later ? before : after;
      const uint32_t slot = std::atomic_ref<uint32_t>((later ? nextBefore_ : nextAfter_)[o])
                                .fetch_add(1, std::memory_order_relaxed);
      pulls.edges[slot] = static_cast<uint32_t>(e);
    }
  });
  // Each target's run in edge order (the order the plain step pulls in),
  // its slots told their node, every edge told where its pull went, and
  // the gaps emptied.
  pool.run(nodeParts, [&](unsigned part) {
    const auto [first, past] = partRange(count, nodeParts, part);
    for (const bool later : {true, false}) {
      TargetPulls& pulls = later ? before : after;
      for (size_t o = first; o < past; ++o) {
        const uint32_t start = pulls.starts[o], end = start + pulls.counts[o];
        const auto begin = pulls.edges.begin() + start;
        if (end - start > 1) std::sort(begin, begin + (end - start));
        for (uint32_t slot = start; slot < end; ++slot) {
          pulls.nodes[slot] = static_cast<uint32_t>(o);
          pullSlots[pulls.edges[slot]] = later ? slot : (slot | kAfterBit);
        }
        for (uint32_t slot = end; slot < pulls.starts[o + 1]; ++slot) {
          pulls.nodes[slot] = static_cast<uint32_t>(o);
          pulls.edges[slot] = kNoPull;
          pulls.terms[slot] = Term{0.0, 0.0};
        }
      }
    }
  });
}

size_t WalkIndex::gaps() const {
  return edgeCapacity() - entries_ + before.edges.size() + after.edges.size() - pulls_;
}

bool WalkIndex::patch(const std::vector<Node>& nodes, const std::vector<uint32_t>& changed,
                      size_t budget) {
  gapped_ = true;  // a list may have shrunk
  budget_ = budget;
  for (const uint32_t v : changed) {
    if (!replaceList(v, nodes[v].neighbors)) return false;
  }
  return true;
}

bool WalkIndex::replaceList(uint32_t v, const std::vector<uint32_t>& list) {
  const auto count = static_cast<uint32_t>(nodeCount());
  const uint32_t m = lengths[v];
  if (list.size() > edgeCapacity()) return false;  // no room for it whatever moves
  const auto n = static_cast<uint32_t>(list.size());
  if (m + n > budget_) return false;
  budget_ -= m + n;
  const uint32_t start = lists.starts[v];

  // The entries that stay: a forward move of the window takes entries off
  // the front of a list and puts others at its back, a move back the other
  // way round. The longest such block found is kept where it is in edge
  // order, renumbered; everything else leaves and enters.
  uint32_t keep = 0, from = 0, to = 0;
  {
    const uint32_t* held = lists.targets.data() + start;
    for (uint32_t r = 0; r < m && r <= kEndsTried; ++r) {
      const uint32_t k = m - r;
      if (k > n) continue;
      if (std::equal(held + r, held + m, list.data())) {
        keep = k, from = r, to = 0;
        break;
      }
      if (std::equal(held, held + k, list.data() + (n - k))) {
        keep = k, from = 0, to = n - k;
        break;
      }
    }
  }

  auto moveEntry = [this](uint32_t at, uint32_t into, uint32_t run) {
    lists.targets[into] = lists.targets[at];
    sources[into] = run;
    const uint32_t slot = pullSlots[at];
    pullSlots[into] = slot;
    if (slot != kNoPull) pullsOf(slot).edges[slot & ~kAfterBit] = into;
  };
  auto emptyEntry = [this](uint32_t at, uint32_t run) {
    lists.targets[at] = kNoTarget;
    sources[at] = run;
    pullSlots[at] = kNoPull;
  };
  const uint32_t room = lists.starts[v + 1] - start;
  if (n > room && !growRun(lists.starts, lengths, v, n - room, budget_, moveEntry, emptyEntry)) {
    return false;
  }
  for (uint32_t x = 0; x < m; ++x) {
    if (x < from || x >= from + keep) dropPull(start + x);
  }
  if (to < from) {
    for (uint32_t x = 0; x < keep; ++x) moveEntry(start + from + x, start + to + x, v);
  } else if (to > from) {
    for (uint32_t x = keep; x-- > 0;) moveEntry(start + from + x, start + to + x, v);
  }
  for (uint32_t x = 0; x < n; ++x) {
    if (x >= to && x < to + keep) continue;
    lists.targets[start + x] = list[x];
    sources[start + x] = v;
    pullSlots[start + x] = kNoPull;
  }
  for (uint32_t x = n; x < m; ++x) emptyEntry(start + x, v);
  lengths[v] = n;
  entries_ = entries_ + n - m;
  for (uint32_t x = 0; x < n; ++x) {
    if (x >= to && x < to + keep) continue;
    const uint32_t o = list[x];
    if (o < count && o != v && !addPull(o, o > v, start + x)) return false;
  }
  return true;
}

void WalkIndex::dropPull(uint32_t edge) {
  const uint32_t slot = pullSlots[edge];
  if (slot == kNoPull) return;
  pullSlots[edge] = kNoPull;
  const uint32_t bit = slot & kAfterBit;
  TargetPulls& pulls = pullsOf(slot);
  const uint32_t at = slot & ~kAfterBit;
  const uint32_t o = pulls.nodes[at];
  const uint32_t end = pulls.starts[o] + pulls.counts[o];
  // The pulls after it close up; what the budget cannot pay for shows at
  // the next check.
  budget_ -= std::min<size_t>(budget_, end - at);
  for (uint32_t i = at; i + 1 < end; ++i) {
    pulls.edges[i] = pulls.edges[i + 1];
    pullSlots[pulls.edges[i]] = i | bit;
  }
  pulls.edges[end - 1] = kNoPull;
  pulls.terms[end - 1] = Term{0.0, 0.0};
  --pulls.counts[o];
  --pulls_;
}

bool WalkIndex::addPull(uint32_t target, bool later, uint32_t edge) {
  TargetPulls& pulls = later ? before : after;
  const uint32_t bit = later ? 0u : kAfterBit;
  auto moveSlot = [&](uint32_t at, uint32_t into, uint32_t run) {
    pulls.nodes[into] = run;
    pulls.edges[into] = pulls.edges[at];
    pullSlots[pulls.edges[into]] = into | bit;
  };
  auto emptySlot = [&](uint32_t at, uint32_t run) {
    pulls.nodes[at] = run;
    pulls.edges[at] = kNoPull;
    pulls.terms[at] = Term{0.0, 0.0};
  };
  if (pulls.counts[target] == pulls.starts[target + 1] - pulls.starts[target] &&
      !growRun(pulls.starts, pulls.counts, target, 1, budget_, moveSlot, emptySlot)) {
    return false;
  }
  const uint32_t first = pulls.starts[target], end = first + pulls.counts[target];
  const auto begin = pulls.edges.begin();
  const auto at = static_cast<uint32_t>(std::upper_bound(begin + first, begin + end, edge) - begin);
  if (end - at > budget_) return false;
  budget_ -= end - at;
  for (uint32_t i = end; i > at; --i) {
    pulls.edges[i] = pulls.edges[i - 1];
    pullSlots[pulls.edges[i]] = i | bit;
  }
  pulls.nodes[at] = target;
  pulls.edges[at] = edge;
  pullSlots[edge] = at | bit;
  ++pulls.counts[target];
  ++pulls_;
  return true;
}
