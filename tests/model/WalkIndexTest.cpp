#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model/EdgeStore.h"
#include "model/LayoutStep.h"
#include "model/TimeWindow.h"
#include "model/WalkIndex.h"

namespace {

// What the walk gathers each node's force from, in its order: the pulls of
// its before-run (by source and place in the source's list), its own list,
// the pulls of its after-run. Two indexes with the same orders give every
// force through the same operations. Faults of the index's own bookkeeping
// (a slot and its edge that do not point at each other, a gap that is not
// empty) go into `faults`.
struct Order {
  std::vector<std::vector<uint64_t>> perNode;
  bool operator==(const Order&) const = default;
};

Order orderOf(const WalkIndex& index, std::string& faults) {
  std::ostringstream bad;
  const size_t count = index.nodeCount();
  const std::vector<uint32_t>& starts = index.lists.starts;
  auto pullsOf = [&](const WalkIndex::TargetPulls& pulls, uint32_t bit, size_t o,
                     std::vector<uint64_t>& into) {
    for (uint32_t s = pulls.starts[o]; s < pulls.starts[o + 1]; ++s) {
      if (pulls.nodes[s] != o) bad << "slot " << s << " of node " << o << " names " << pulls.nodes[s] << "; ";
      const uint32_t e = pulls.edges[s];
      if (s >= pulls.starts[o] + pulls.counts[o]) {
        if (e != WalkIndex::kNoPull || pulls.terms[s].x != 0.0 || pulls.terms[s].y != 0.0) {
          bad << "gap slot " << s << " of node " << o << " not empty; ";
        }
        continue;
      }
      if (e >= index.edgeCapacity() || index.pullSlots[e] != (s | bit) || index.lists.targets[e] != o) {
        bad << "slot " << s << " and edge " << e << " disagree; ";
        continue;
      }
      const uint32_t v = index.sources[e];
      into.push_back((uint64_t{bit != 0 ? 2u : 0u} << 62) | (uint64_t{v} << 32) | (e - starts[v]));
    }
  };
  Order order;
  order.perNode.resize(count);
  for (size_t v = 0; v < count; ++v) {
    std::vector<uint64_t>& into = order.perNode[v];
    pullsOf(index.before, 0, v, into);
    for (uint32_t e = starts[v]; e < starts[v + 1]; ++e) {
      if (index.sources[e] != v) bad << "edge " << e << " not of node " << v << "; ";
      if (e >= starts[v] + index.lengths[v]) {
        if (index.lists.targets[e] != WalkIndex::kNoTarget || index.pullSlots[e] != WalkIndex::kNoPull) {
          bad << "gap " << e << " of node " << v << " not empty; ";
        }
        continue;
      }
      const uint32_t o = index.lists.targets[e];
      const bool pulls = o < count && o != v;
      if (pulls != (index.pullSlots[e] != WalkIndex::kNoPull)) bad << "edge " << e << " pull missing or extra; ";
      into.push_back((uint64_t{1} << 62) | o);
    }
    pullsOf(index.after, WalkIndex::kAfterBit, v, into);
  }
  faults = bad.str();
  return order;
}

std::vector<uint32_t> randomList(std::mt19937& random, uint32_t length, uint32_t nodes) {
  std::uniform_int_distribution<uint32_t> target(0, nodes - 1);
  std::vector<uint32_t> list;
  for (uint32_t i = 0; i < length; ++i) {
    const uint32_t pick = random() % 23;
    // Now and then an entry without a node.
    list.push_back(pick == 0 ? nodes + 3 : pick == 1 ? UINT32_MAX : target(random));
  }
  return list;
}

}  // namespace

TEST(WalkIndex, APatchedIndexOrdersEveryForceAsABuiltOne) {
  // Random changes of a few lists at a time, of every shape: entries off the
  // front and onto the back (a window moving on), the other way round (a
  // window moving back), in the middle, lists emptied, a list growing by
  // many (room taken from several runs after it) and whole lists replaced.
  // After each patch the index must order every node's pulls as one built
  // afresh; a patch that gives up is followed by a build with gaps, as the
  // walk does.
  struct Case {
    const char* what;
    uint32_t nodes, entries, sources;  // entries from sources below `sources`
    uint32_t firstGaps;                // gapEvery of the first build
    size_t budget;
  };
  const Case cases[] = {
      {"sparse, first built without gaps", 60, 90, 60, 0, 1000},
      {"sparse, built with gaps", 60, 90, 60, 32, 1000},
      {"dense with hubs, a gap every other entry", 30, 400, 5, 2, 4000},
      {"a budget so small that patches often give up", 80, 200, 80, 8, 40},
      {"one node", 1, 3, 1, 4, 100},
  };
  WorkerPool pool(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 random(c.nodes * 7919u + c.entries);
    std::vector<Node> nodes(c.nodes, Node(0, 0));
    for (uint32_t i = 0; i < c.entries; ++i) {
      nodes[random() % c.sources].neighbors.push_back(randomList(random, 1, c.nodes)[0]);
    }
    WalkIndex index;
    index.build(nodes, pool, c.firstGaps);
    int patched = 0, gaveUp = 0;
    for (int round = 0; round < 400; ++round) {
      std::vector<uint32_t> changed;
      const uint32_t edits = 1 + random() % 3;
      for (uint32_t k = 0; k < edits; ++k) {
        const uint32_t v = random() % c.nodes;
        std::vector<uint32_t>& list = nodes[v].neighbors;
        const uint32_t r = 1 + random() % 3;
        const std::vector<uint32_t> more = randomList(random, 1 + random() % 3, c.nodes);
        switch (random() % 8) {
          case 0:  // forward: off the front, onto the back
            list.erase(list.begin(), list.begin() + std::min<size_t>(r, list.size()));
            list.insert(list.end(), more.begin(), more.end());
            break;
          case 1:  // back: off the back, onto the front
            list.resize(list.size() - std::min<size_t>(r, list.size()));
            list.insert(list.begin(), more.begin(), more.end());
            break;
          case 2:  // in the middle
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(list.size() / 2), more.begin(), more.end());
            break;
          case 3:
            list.clear();
            break;
          case 4:  // grows by many
            for (int i = 0; i < 4; ++i) list.insert(list.end(), more.begin(), more.end());
            break;
          case 5:
            list = randomList(random, random() % 6, c.nodes);
            break;
          case 6:  // onto the back alone
            list.insert(list.end(), more.begin(), more.end());
            break;
          default:  // off the front alone
            list.erase(list.begin(), list.begin() + std::min<size_t>(r, list.size()));
            break;
        }
        if (std::find(changed.begin(), changed.end(), v) == changed.end()) changed.push_back(v);
      }
      if (index.patch(nodes, changed, c.budget)) {
        ++patched;
      } else {
        ++gaveUp;
        index.build(nodes, pool, 32);
      }
      WalkIndex built;
      built.build(nodes, pool, 0);
      std::string faults, builtFaults;
      const Order order = orderOf(index, faults);
      ASSERT_EQ(faults, "") << "round " << round;
      ASSERT_EQ(order, orderOf(built, builtFaults)) << "round " << round;
      ASSERT_EQ(builtFaults, "");
      for (size_t v = 0; v < nodes.size(); ++v) {
        ASSERT_TRUE(index.sameList(v, nodes[v].neighbors)) << "round " << round << ", node " << v;
      }
    }
    EXPECT_GT(patched, 0);
    if (c.budget < 100) {
      EXPECT_GT(gaveUp, 0);
    }
  }
}

TEST(WalkIndex, WalksAlongAMovingWindowGiveTheBitsOfPlainSteps) {
  // A walk keeps its index from one tick to the next and patches it by the
  // edges that left and entered the window; plain steps on the nodes' own
  // lists are the rule. Random moves through a store of edges at times of
  // their own: ticks on, steps back, seeks, changes of the window's length
  // and lists changed by hand between ticks. Positions, forces, history and
  // the push counter must match bit for bit after every move.
  struct Case {
    const char* what;
    uint32_t nodes, edges, sources;
    float side;       // of the square the nodes start in
    unsigned parts;   // of the walk's steps
    unsigned threads;
  };
  const Case cases[] = {
      {"uniform, wide, steps cut into parts on threads", 300, 2000, 300, 1000.0f, 5, 3},
      {"hubs and self-loops on the calling thread alone", 120, 2500, 6, 100.0f, 1, 1},
      {"unit square: steps stop in the springs now and then", 200, 1500, 200, 1.0f, 3, 3},
  };
  const double windows[] = {0.0, 0.5, 3.0, 20.0, kWholePast};
  auto bits = [](float value) { return std::bit_cast<uint32_t>(value); };
  auto sameBits = [&](Point a, Point b) { return bits(a.x) == bits(b.x) && bits(a.y) == bits(b.y); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 random(c.edges);
    std::uniform_real_distribution<float> place(0.0f, c.side);
    std::vector<Node> walked;
    for (uint32_t i = 0; i < c.nodes; ++i) walked.emplace_back(place(random), place(random));
    std::vector<RecordEdge> records;
    for (uint32_t e = 0; e < c.edges; ++e) {
      // Times over 100 s, a few of them shared.
      const double time = e % 11 == 0 ? 50.0 : std::uniform_real_distribution<double>(0.0, 100.0)(random);
      const auto source = static_cast<int32_t>(random() % c.sources);
      const auto target = e % 53 == 0 ? source : static_cast<int32_t>(random() % c.nodes);
      records.push_back(RecordEdge{time, source, e % 97 == 0 ? static_cast<int32_t>(c.nodes) : target});
    }
    const EdgeStore store(std::move(records));
    WorkerPool pool(c.threads);
    RepelCounter walkCount, plainCount;
    LayoutStep walk(walkCount, pool), plain(plainCount, pool);
    for (LayoutStep* layout : {&walk, &plain}) {
      layout->setRepelFrameSkip(4);
      layout->setRepelForce(c.side * 0.001f);
      layout->restartHistory(walked);
    }
    walk.setWalkParts(c.parts);
    std::vector<Node> stepped = walked;
    SlidingWindow sliding;
    double t = 10.0, window = 3.0;
    // The lists at t: the window's edges for a length, else the store's
    // latest stamp (or its first edge before every stamp).
    auto moveLists = [&](bool lengthChanged) {
      if (lengthChanged) sliding.forget();
      if (window > 0.0) {
        sliding.moveTo(walked, store, t, window);
        return;
      }
      for (Node& node : walked) node.neighbors.clear();
      const EdgeRange range = activeRangeAt(store, t, 0.0);
      for (size_t e = range.first; e < range.past; ++e) {
        const RecordEdge& edge = store.edges()[e];
        if (namesNodes(edge, walked.size())) {
          walked[static_cast<size_t>(edge.source)].neighbors.push_back(static_cast<uint32_t>(edge.target));
        }
      }
    };
    moveLists(true);
    int stopped = 0;
    for (int move = 0; move < 300; ++move) {
      const uint32_t kind = random() % 16;
      double to = t;
      bool lengthChanged = false;
      if (kind < 9) {
        to = t + std::uniform_real_distribution<double>(0.05, 1.5)(random);  // a tick on
      } else if (kind < 11) {
        to = t - std::uniform_real_distribution<double>(0.05, 2.0)(random);  // a step back
      } else if (kind < 13) {
        to = std::uniform_real_distribution<double>(-5.0, 105.0)(random);  // a seek
      } else if (kind < 14) {
        window = windows[random() % std::size(windows)];
        lengthChanged = true;
      } else {
        // A list changed by hand: another node's entries, or grown by many.
        const uint32_t v = random() % c.nodes;
        std::vector<uint32_t>& list = walked[v].neighbors;
        if (kind == 14) {
          list.insert(list.begin() + static_cast<std::ptrdiff_t>(list.size() / 2), {(v + 1) % c.nodes, v});
        } else {
          for (uint32_t i = 0; i < 40; ++i) list.push_back(random() % c.nodes);
        }
        to = t + 0.3;
      }
      for (size_t v = 0; v < walked.size(); ++v) stepped[v].neighbors = walked[v].neighbors;
      const int32_t before = walkCount.value();
      if (to > t) {
        walk.beginWalk(walked);
        double walkTime = t, plainTime = t;
        walkForward(walkTime, to, [&] { walk.walkStep(0.1); });
        walk.endWalk(walked);
        walkForward(plainTime, to, [&] { plain.advance(stepped, 0.1); });
      }
      if (to > t && walkCount.value() == before) ++stopped;
      t = to;
      moveLists(lengthChanged);

      ASSERT_EQ(walkCount.value(), plainCount.value()) << "move " << move;
      size_t differing = 0;
      for (size_t v = 0; v < walked.size(); ++v) {
        const Node& a = walked[v];
        const Node& b = stepped[v];
        const bool same = sameBits({a.x, a.y}, {b.x, b.y}) && sameBits({a.forceX, a.forceY}, {b.forceX, b.forceY}) &&
                          sameBits(walk.prevNodes()[v], plain.prevNodes()[v]) &&
                          sameBits(walk.prevPrevNodes()[v], plain.prevPrevNodes()[v]);
        if (!same && differing++ == 0) ADD_FAILURE() << "move " << move << ", node " << v;
      }
      ASSERT_EQ(differing, 0u) << "move " << move;
    }
    EXPECT_GT(walk.walkIndexPatches(), 0u);  // the walks did patch their index
    if (c.side == 1.0f) {
      EXPECT_GT(stopped, 0);
    }
  }
}
