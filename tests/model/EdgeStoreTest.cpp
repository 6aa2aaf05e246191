// The packed edge store against the plain records it is made from: every
// time comes back bit for bit, in the order a stable sort by time gives,
// whatever the times need (no bytes, 1, 2 or 4 of offset, or the double
// whole), however the edges came in (whole, in runs, one at a time, out of
// order, added in the middle).

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/EdgeStore.h"

namespace {

constexpr size_t kBlock = EdgeStore::kBlockEdges;

std::vector<RecordEdge> inTimeOrder(std::vector<RecordEdge> edges) {
  std::stable_sort(edges.begin(), edges.end(),
                   [](const RecordEdge& a, const RecordEdge& b) { return a.time < b.time; });
  return edges;
}

// The store holds exactly `expected`, bits of the times included, finds
// times where a search of the plain array finds them, and its least and most
// times are a plain pass's.
void expectHolds(const EdgeStore& store, const std::vector<RecordEdge>& expected) {
  ASSERT_EQ(store.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const RecordEdge edge = store.edge(i);
    ASSERT_EQ(std::bit_cast<uint64_t>(edge.time), std::bit_cast<uint64_t>(expected[i].time))
        << "edge " << i << ": " << edge.time << " for " << expected[i].time;
    ASSERT_EQ(edge.source, expected[i].source) << i;
    ASSERT_EQ(edge.target, expected[i].target) << i;
    ASSERT_EQ(store.ends()[i].target, expected[i].target) << i;
  }
  // The least and the most time, as a pass with < and > finds them.
  double least = 1e50, most = 0.0, leastSeen = 1e50, mostSeen = 0.0;
  for (const RecordEdge& edge : expected) {
    if (edge.time < least) least = edge.time;
    if (edge.time > most) most = edge.time;
  }
  store.foldTimes(leastSeen, mostSeen);
  EXPECT_EQ(std::bit_cast<uint64_t>(leastSeen), std::bit_cast<uint64_t>(least));
  EXPECT_EQ(std::bit_cast<uint64_t>(mostSeen), std::bit_cast<uint64_t>(most));
  std::vector<double> probes;
  for (const RecordEdge& edge : expected) {
    probes.insert(probes.end(), {edge.time, std::nextafter(edge.time, -1e300), std::nextafter(edge.time, 1e300)});
  }
  for (const double t : probes) {
    const auto lower = std::partition_point(expected.begin(), expected.end(),
                                            [t](const RecordEdge& e) { return e.time < t; });
    const auto upper = std::partition_point(expected.begin(), expected.end(),
                                            [t](const RecordEdge& e) { return !(t < e.time); });
    ASSERT_EQ(store.lowerBound(t), static_cast<size_t>(lower - expected.begin())) << t;
    ASSERT_EQ(store.upperBound(t), static_cast<size_t>(upper - expected.begin())) << t;
  }
}

std::vector<RecordEdge> edgesAt(const std::vector<double>& times) {
  std::vector<RecordEdge> edges;
  for (size_t i = 0; i < times.size(); ++i) {
    edges.push_back({times[i], static_cast<int32_t>(i), static_cast<int32_t>(i * 7 % 13)});
  }
  return edges;
}

// Times of `count` edges: from `start`, each `gap` after the one before.
std::vector<double> steps(double start, double gap, size_t count) {
  std::vector<double> times;
  for (size_t i = 0; i < count; ++i) times.push_back(start + gap * static_cast<double>(i));
  return times;
}

struct Case {
  const char* what;
  std::vector<double> times;
};

std::vector<Case> cases() {
  std::vector<Case> all = {
      {"one stamp for many blocks (no offset bytes)", std::vector<double>(3 * kBlock + 5, 1.2e9)},
      {"a second apart (one byte)", steps(1.2e9, 1.0, 3 * kBlock + 1)},
      {"minutes apart (two bytes)", steps(1.2e9, 600.0, 2 * kBlock)},
      {"days apart (four bytes)", steps(1.2e9, 86400.0 * 3, 2 * kBlock)},
      {"more than 2^32 s within a block (whole)", steps(0.0, 1e8, kBlock)},
      {"fractions (whole)", steps(0.25, 0.1, kBlock + 3)},
      {"integers beyond 2^53, where a step of one is no step", steps(9007199254740992.0, 2.0, kBlock)},
      {"negative times", steps(-5e8, 7.0, kBlock + 9)},
      {"an edge alone", {42.0}},
      {"nothing", {}},
  };
  // A block that starts as one byte and needs four, and one whole.
  std::vector<double> widening = steps(1e9, 1.0, kBlock / 2);
  widening.push_back(1e9 + 1e6);
  widening.push_back(1e9 + 1e6 + 0.5);
  widening.push_back(1e9 + 2e6);
  all.push_back({"a block widening part way", widening});
  // Signed zeros and infinities keep their bits.
  all.push_back({"signed zeros and infinities",
                 {-std::numeric_limits<double>::infinity(), -1.0, -0.0, 0.0, -0.0, 0.0, 1.0,
                  std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()}});
  // Bursts and quiet: mixed widths from block to block.
  std::mt19937 random(7);
  std::vector<double> mixed;
  double t = 1.3e9;
  for (int i = 0; i < 2000; ++i) {
    t += (random() % 10 == 0) ? static_cast<double>(random() % 200000) : static_cast<double>(random() % 3);
    mixed.push_back(t);
  }
  all.push_back({"bursts and quiet", mixed});
  return all;
}

TEST(EdgeStore, HoldsEveryTimeBitForBitHoweverTheEdgesCameIn) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const std::vector<RecordEdge> sorted = edgesAt(c.times);
    {
      SCOPED_TRACE("made whole");
      expectHolds(EdgeStore(sorted), sorted);
    }
    {
      SCOPED_TRACE("one at a time, at the end");
      EdgeStore store;
      for (const RecordEdge& e : sorted) store.add(e.time, e.source, e.target);
      expectHolds(store, sorted);
    }
    {
      SCOPED_TRACE("in runs of odd lengths");
      EdgeStoreBuilder builder;
      for (size_t at = 0, run = 1; at < sorted.size(); at += run, run = run * 3 % 97 + 1) {
        builder.append(std::span<const RecordEdge>(sorted).subspan(at, std::min(run, sorted.size() - at)));
      }
      expectHolds(builder.finish(), sorted);
    }
    // Out of order: reversed in runs, as a file out of time order comes.
    std::vector<RecordEdge> shuffled = sorted;
    std::mt19937 random(11);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    const std::vector<RecordEdge> expected = inTimeOrder(shuffled);
    {
      SCOPED_TRACE("made whole, out of order");
      expectHolds(EdgeStore(shuffled), expected);
    }
    {
      SCOPED_TRACE("in runs, out of order part way");
      EdgeStoreBuilder builder;
      const size_t half = shuffled.size() / 2;
      std::vector<RecordEdge> first(shuffled.begin(), shuffled.begin() + static_cast<std::ptrdiff_t>(half));
      first = inTimeOrder(first);  // packed as it comes, until the rest breaks the order
      std::vector<RecordEdge> text = first;
      text.insert(text.end(), shuffled.begin() + static_cast<std::ptrdiff_t>(half), shuffled.end());
      builder.append(std::span<const RecordEdge>(text).subspan(0, half));
      builder.append(std::span<const RecordEdge>(text).subspan(half));
      expectHolds(builder.finish(), inTimeOrder(text));
    }
    {
      SCOPED_TRACE("added one at a time anywhere");
      EdgeStore store;
      std::vector<RecordEdge> plain;
      for (const RecordEdge& e : shuffled) {
        const size_t at = store.add(e.time, e.source, e.target);
        const auto where = std::partition_point(plain.begin(), plain.end(),
                                                [&](const RecordEdge& p) { return !(e.time < p.time); });
        ASSERT_EQ(at, static_cast<size_t>(where - plain.begin()));
        plain.insert(where, e);
      }
      expectHolds(store, plain);
    }
  }
}

TEST(EdgeStore, IsSmallerThanRecordsForStampsOfWholeSeconds) {
  const EdgeStore store(edgesAt(steps(1.2e9, 3.0, 100 * kBlock)));
  EXPECT_LT(store.capacityBytes(), store.size() * 11);
  // The multimap reading of it, as programs written against that use it.
  const auto [first, past] = store.equal_range(1.2e9 + 30.0);
  ASSERT_EQ(past - first, 1);
  EXPECT_EQ(first->first, 1.2e9 + 30.0);
  EXPECT_EQ(first->second, (std::pair<int32_t, int32_t>{10, 10 * 7 % 13}));
  EXPECT_EQ(store.upper_bound(1.2e9 + 30.0)->first, 1.2e9 + 33.0);
}

}  // namespace
