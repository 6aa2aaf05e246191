#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "model/LayoutStep.h"

#include "model/Random.h"

namespace {

// Branches here would follow the data and mispredict; min and max
// instructions do not. Both keep a NaN as it is, like the plain comparisons
// (MINSS and MAXSS give their second operand when either is NaN).
float clampUnit(float value) {
#if defined(__SSE2__)
  const __m128 v = _mm_set_ss(value);
  return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(-1.0f), _mm_min_ss(_mm_set_ss(1.0f), v)));
#else
  value = value > 1.0f ? 1.0f : value;
  return value < -1.0f ? -1.0f : value;
#endif
}

// The spring along one edge, from its source at n to its target at o.
struct Spring {
  float d, ux, uy;
};
enum class Reach { kSkip, kStop, kPull };

Reach springBetween(Point n, Point o, Spring& spring) {
  const float dx = o.x - n.x;
  const float dy = o.y - n.y;
  const float d = std::sqrt(dx * dx + dy * dy);
  // Self-loops and nodes on one spot give no direction: no force.
  if (!(static_cast<double>(d) > 0.0001)) return Reach::kSkip;
  // Two ends this close stop the whole step: nothing moves, the history
  // stays and the counter stands, until the edges or positions change.
  if (static_cast<double>(d) < 0.001) return Reach::kStop;
  spring = Spring{d, dx / d, dy / d};
  return Reach::kPull;
}

// The source's pull is clamped to [-1, 1] after each of its edges; the pull
// on the target is formed in double precision and not clamped. Each is a
// product (what the edge pulls) and the force it changes; the walk forms
// the products in one pass and changes the forces in another.
float sourcePull(const Spring& spring, float u, float k) { return (spring.d * u) * k; }
float pulledSource(float force, float pull) { return clampUnit(force + pull); }
double targetPull(const Spring& spring, float u, float k) {
  return static_cast<double>(u) * static_cast<double>(spring.d) * static_cast<double>(k);
}
// A pull of 0 leaves any force as it is (NaN, infinities and -0 included).
float pulledTarget(float force, double pull) {
  return static_cast<float>(static_cast<double>(force) - pull);
}

// Counts a step that got past the springs; true when it pushes. Wraps
// (instead of overflowing) only after 2^31 steps without a push.
bool countStep(RepelCounter& counter, int32_t repelFrameSkip) {
  const int32_t counted = counter.value();
  counter.setValue(static_cast<int32_t>(static_cast<uint32_t>(counted) + 1u));
  if (counted < repelFrameSkip) return false;
  counter.setValue(0);
  return true;
}

// A node pushed the distance `force` straight away from the centroid;
// nodes within 0.0001 of it stay.
Point pushedAway(Point p, float cx, float cy, float force) {
  const float ex = p.x - cx;
  const float ey = p.y - cy;
  const float r = std::sqrt(ex * ex + ey * ey);
  if (static_cast<double>(r) > 0.0001) {
    p.x += ex * force / r;
    p.y += ey * force / r;  // ey is p.y - cy: the line above moved x alone
  }
  return p;
}

// The damped movement: on by 0.2 of the movement since `before` (the
// history of two steps ago) plus the force scaled by dt squared.
Point movedOn(Point now, Point before, Point force, double dt) {
  const double momentumX = static_cast<double>(now.x - before.x) * 0.2;
  const double momentumY = static_cast<double>(now.y - before.y) * 0.2;
  return Point{
      static_cast<float>(static_cast<double>(now.x) +
                         (momentumX + static_cast<double>(force.x) * dt * dt)),
      static_cast<float>(static_cast<double>(now.y) +
                         (momentumY + static_cast<double>(force.y) * dt * dt))};
}

// Pulls source n and the targets of its list together; false when two ends
// are so close that the whole step must end. The source's force lives in
// locals across its list: an edge that changes another node's force never
// has n as that node (a node's edge to itself has no length and is skipped).
// The targets lie anywhere in the sequence, so they are fetched a little
// ahead.
bool pullAlong(std::vector<Node>& nodes, Node& n, const uint32_t* list, size_t length, float k) {
  constexpr size_t kTargetsAhead = 6;
  const size_t count = nodes.size();
  const Point at{n.x, n.y};
  float forceX = n.forceX, forceY = n.forceY;
  for (size_t j = 0; j < length; ++j) {
    if (j + kTargetsAhead < length && list[j + kTargetsAhead] < count) {
      __builtin_prefetch(&nodes[list[j + kTargetsAhead]]);
    }
    const uint32_t index = list[j];
    if (index >= count) continue;  // a list filled by hand may hold anything
    Node& o = nodes[index];
    Spring spring;
    const Reach reach = springBetween(at, Point{o.x, o.y}, spring);
    if (reach == Reach::kSkip) continue;
    if (reach == Reach::kStop) {
      n.forceX = forceX;
      n.forceY = forceY;
      return false;
    }
    o.forceX = pulledTarget(o.forceX, targetPull(spring, spring.ux, k));
    o.forceY = pulledTarget(o.forceY, targetPull(spring, spring.uy, k));
    forceX = pulledSource(forceX, sourcePull(spring, spring.ux, k));
    forceY = pulledSource(forceY, sourcePull(spring, spring.uy, k));
  }
  n.forceX = forceX;
  n.forceY = forceY;
  return true;
}

}  // namespace

const uint8_t* LayoutStep::walkMask(size_t count) {
  return walkShownAll_ ? nullptr : shownFor(&walkShown_, count);
}

const uint8_t* LayoutStep::shownFor(const std::vector<uint8_t>* shown, size_t count) {
  if (shown == nullptr) return nullptr;
  if (shown->size() >= count) return shown->data();
  // Nodes past the end of a shorter mask take part, as without a mask.
  paddedShown_.assign(count, 1);
  std::copy(shown->begin(), shown->end(), paddedShown_.begin());
  return paddedShown_.data();
}

RepelCounter& RepelCounter::shared() {
  static RepelCounter counter;
  return counter;
}

void LayoutStep::syncHistorySize(const std::vector<Node>& nodes) {
  // A load makes both history lists copies of the nodes. Nodes that came
  // some other way (put into the sequence by hand) get their current
  // position as history, as if they had just been loaded.
  const size_t count = nodes.size();
  for (std::vector<Point>* history : {&prevNodes_, &prevPrevNodes_}) {
    if (history->size() > count) history->resize(count);
    for (size_t i = history->size(); i < count; ++i) {
      history->push_back(Point{nodes[i].x, nodes[i].y});
    }
  }
}

void LayoutStep::advance(std::vector<Node>& nodes, double dt, const std::vector<uint8_t>* shown,
                         bool holdFar) {
  if (dt < 0.0) return;
  syncHistorySize(nodes);
  const bool many = manyBody_.active();

  // Positions do not change in the springs, so the centroid's sums are
  // gathered in the same pass that clears the forces.
  float sumX = 0.0f, sumY = 0.0f;
  for (Node& node : nodes) {
    node.forceX = 0.0f;
    node.forceY = 0.0f;
    sumX += node.x;
    sumY += node.y;
  }

  // Springs without rest length along every active edge, source by source
  // in index order. The lists are separate allocations: fetching them a
  // little ahead keeps the loop from waiting on memory at every node.
  const size_t count = nodes.size();
  const float k = springConstant_;
  constexpr size_t kListsAhead = 8;
  for (size_t i = 0; i < count; ++i) {
    if (i + kListsAhead < count) {
      const std::vector<uint32_t>& ahead = nodes[i + kListsAhead].neighbors;
      if (!ahead.empty()) __builtin_prefetch(ahead.data());
    }
    Node& n = nodes[i];
    if (n.neighbors.empty()) continue;
    const size_t length = n.neighbors.size();
    if (!pullAlong(nodes, n, n.neighbors.data(), length, k)) return;
  }

  // The forces between all nodes, from the positions the springs saw.
  if (many) {
    plainPositions_.resize(count);
    for (size_t i = 0; i < count; ++i) plainPositions_[i] = Point{nodes[i].x, nodes[i].y};
    manyForces_.resize(count);
    manyBody_.compute(plainPositions_.data(), count, shownFor(shown, count), manyForces_.data(),
                      *pool_, holdFar);
    for (size_t i = 0; i < count; ++i) {
      nodes[i].forceX += manyForces_[i].x;
      nodes[i].forceY += manyForces_[i].y;
    }
  }

  const float cx = sumX / static_cast<float>(count);
  const float cy = sumY / static_cast<float>(count);

  // Every (repelFrameSkip + 1)-th step pushes every node the distance
  // repelForce straight away from the centroid taken before the push.
  const bool push = countStep(*counter_, repelFrameSkip_);
  if (push) {
    const float force = repelForce_;
    for (Node& node : nodes) {
      const Point pushed = pushedAway(Point{node.x, node.y}, cx, cy, force);
      node.x = pushed.x;
      node.y = pushed.y;
    }
  }

  // History shift, then the damped movement, in one pass: prevPrev takes
  // prev, prev takes the nodes as they stand now (after the push, before the
  // movement). Each node then moves on by 0.2 of the previous step's
  // movement plus its force scaled by dt squared.
  prevPrevNodes_.swap(prevNodes_);
  for (size_t i = 0; i < count; ++i) {
    Node& node = nodes[i];
    const Point now{node.x, node.y};
    const Point moved = movedOn(now, prevPrevNodes_[i], Point{node.forceX, node.forceY}, dt);
    prevNodes_[i] = now;
    node.x = moved.x;
    node.y = moved.y;
  }
}

// The walk.
//
// A step on the walk's arrays gives the same bits as advance() because
// every node's force goes through the same operations in the same order.
// In advance() node v's force starts at 0 and changes at each edge that
// touches it, in edge order: first the pulls of the edges that lead to it
// from sources before v, then its own edges (pulled and clamped one by one),
// then the pulls from sources after v. The walk works each edge's spring out
// once and files its two pulls, then gathers each node's pulls in exactly
// that order. So nodes can be worked out apart from each other, and any cut
// of the nodes into parts gives the same forces; the push and the movement
// are per node anyway. The centroid is the one sum over all nodes: it stays
// a plain sum in index order on one thread, and is only taken in the steps
// that push.
//
// Every loop runs straight through an array (a loop per node would end at a
// different count every time and keep the processor guessing wrong). The
// arrays are those of the walk's index (WalkIndex), whose gaps take part
// in no force: a gap in a run of edges has no target, one among the pulls
// pulls by 0.
//
// A step that ends in the springs leaves the forces of the edges before the
// stopping one (the first in edge order that is too short): the walk then
// gathers the pulls of those edges alone.

namespace {

// Nodes and edges per part of a step: below that a thread costs more than
// its share of the work saves. There are a few parts per thread, taken as
// threads come free, so that a thread held up by the rest of the machine
// holds up only a small part.
constexpr size_t kWorkPerPart = 4096;
constexpr unsigned kPartsPerThread = 4;
constexpr uint32_t kAfterBit = WalkIndex::kAfterBit;
constexpr uint32_t kNoPull = WalkIndex::kNoPull;

}  // namespace

namespace {

// Whether node v's list is the one the index holds; `gapped` is
// index.gapped(), taken out of the loop over the nodes.
template <bool kGapped>
bool sameList(const WalkIndex& index, size_t v, const std::vector<uint32_t>& list) {
  if constexpr (kGapped) {
    const size_t length = index.lengths[v];
    if (list.size() != length) return false;
    const uint32_t* held = index.lists.targets.data() + index.lists.starts[v];
    const uint32_t* entries = list.data();
    for (size_t i = 0; i < length; ++i) {
      if (entries[i] != held[i]) return false;
    }
    return true;
  } else {
    return index.lists.sameList(v, list);
  }
}

// A patch of the walk's index may move about this many entries before a
// build on the pool is the cheaper way: a move is a write to a place of
// its own in memory, some ten times what a build spends on a node or an
// edge. The lists that changed may hold a sixteenth of that (an entry
// that enters a full run moves the entries up to the next gap).
size_t patchBudget(size_t nodes, size_t entries) { return std::max<size_t>(4096, (nodes + entries) / 16); }
constexpr size_t kMovesPerChangedEntry = 16;
// A build after a patch that found no room leaves a gap about every this
// many entries.
constexpr uint32_t kGapEvery = 32;

}  // namespace

void LayoutStep::beginWalk(const std::vector<Node>& nodes, const std::vector<uint8_t>* shown) {
  syncHistorySize(nodes);
  walkShownAll_ = shown == nullptr;
  if (shown != nullptr) walkShown_ = *shown;
  const size_t count = nodes.size();
  positions_.resize(count);
  forces_.resize(count);
  moved_.resize(count);
  pushed_.resize(count);

  // One pass over the nodes takes their positions and finds the nodes
  // whose lists are no longer those of the last walk (from one tick to the
  // next they nearly always are; with a time window a few change).
  const bool same = index_.nodeCount() == count;
  const size_t limit = patchBudget(count, index_.edgeCapacity()) / kMovesPerChangedEntry;
  // Each part stops looking once the entries of the lists that changed
  // in it pass the limit; the parts' sums are added up after.
  const unsigned parts = partsFor(count, kWorkPerPart, kPartsPerThread * pool_->threads());
  changedByPart_.resize(parts);
  changedEntries_.assign(parts, same ? 0 : limit + 1);
  // With the repulsion on, the box of the nodes taking part on the way
  // (ManyBody's first pass of the first step).
  const bool bound = manyBody_.repels();
  const uint8_t* const mask = bound ? walkMask(count) : nullptr;
  partBounds_.assign(parts, ManyBody::Bounds{});
  auto check = [&]<bool kGapped>(unsigned part) {
    const auto [first, past] = partRange(count, parts, part);
    std::vector<uint32_t>& changed = changedByPart_[part];
    changed.clear();
    size_t entries = changedEntries_[part];
    ManyBody::Bounds bounds;
    for (size_t v = first; v < past; ++v) {
      positions_[v] = Point{nodes[v].x, nodes[v].y};
      if (bound && ManyBody::takesPart(mask, v, positions_[v])) bounds.take(positions_[v]);
      if (entries > limit || sameList<kGapped>(index_, v, nodes[v].neighbors)) continue;
      entries += index_.lengths[v] + nodes[v].neighbors.size();
      changed.push_back(static_cast<uint32_t>(v));
    }
    changedEntries_[part] = entries;
    partBounds_[part] = bounds;
  };
  if (index_.gapped()) {
    pool_->run(parts, [&](unsigned part) { check.operator()<true>(part); });
  } else {
    pool_->run(parts, [&](unsigned part) { check.operator()<false>(part); });
  }
  walkBounds_ = ManyBody::Bounds{};
  for (const ManyBody::Bounds& bounds : partBounds_) walkBounds_.take(bounds);
  walkBoundsKnown_ = bound;
  size_t changedEntries = 0;
  for (const size_t entries : changedEntries_) changedEntries += entries;
  updateWalkIndex(nodes, same, changedEntries > limit);
  sourceTerms_.resize(index_.edgeCapacity());
  sourceSkips_.resize(index_.edgeCapacity());
  cutIntoParts();
  stepped_ = false;
  stalled_ = false;
  walkSteps_ = 0;
}

void LayoutStep::updateWalkIndex(const std::vector<Node>& nodes, bool sameNodes, bool tooMany) {
  // Other nodes (another data set): gaps only once a patch asks for them.
  if (!sameNodes) gapsWanted_ = false;
  bool build = !sameNodes || !indexReady_ || tooMany;
  if (!build) {
    changed_.clear();
    for (const std::vector<uint32_t>& part : changedByPart_) {
      changed_.insert(changed_.end(), part.begin(), part.end());
    }
    if (changed_.empty()) return;
    if (!index_.patch(nodes, changed_, patchBudget(nodes.size(), index_.edgeCapacity()))) {
      // No room near where the lists grew: from now on the index keeps
      // gaps for them.
      gapsWanted_ = true;
      build = true;
    } else if (index_.gaps() > index_.edgeCapacity() / 4 + 2 * kGapEvery) {
      build = true;  // lists that shrank left too many gaps to walk over
    } else {
      ++indexPatches_;
    }
  }
  if (build) {
    index_.build(nodes, *pool_, gapsWanted_ ? kGapEvery : 0);
    indexReady_ = true;
  }
}

void LayoutStep::cutIntoParts() {
  // Parts of about equal work, a node and each of its pulls counting one:
  // the work before node v is v + starts[v] + the pulls of nodes before it.
  const uint32_t count = static_cast<uint32_t>(index_.lists.nodeCount());
  auto workBefore = [&](uint32_t v) -> size_t {
    return size_t{v} + index_.lists.starts[v] + index_.before.starts[v] + index_.after.starts[v];
  };
  const size_t total = count == 0 ? 0 : workBefore(count);
  const unsigned parts =
      walkParts_ != 0 ? walkParts_
                      : (pool_->threads() == 1
                             ? 1
                             : partsFor(total, kWorkPerPart, kPartsPerThread * pool_->threads()));
  parts_.clear();
  if (count == 0) return;
  uint32_t first = 0;
  for (unsigned p = 1; p <= parts; ++p) {
    uint32_t past = count;
    if (p < parts) {
      // The first node whose work before it reaches the part's share.
      const size_t share = total * p / parts;
      uint32_t low = first, high = count;
      while (low < high) {
        const uint32_t mid = low + (high - low) / 2;
        if (workBefore(mid) < share) {
          low = mid + 1;
        } else {
          high = mid;
        }
      }
      past = low;
    }
    parts_.push_back(Part{first, past});
    first = past;
  }
}

// The springs of the part's own edges: each one's pull on its source and,
// filed where its target gathers it, on its target. `firstStop` becomes the
// first edge too short to go on, if there is one.
void LayoutStep::springs(const Part& part, uint32_t& firstStop) {
  // The arrays are taken into locals: the loop stores single bytes, which
  // may alias anything, and would otherwise make the compiler fetch every
  // array's address again after each of them.
  const uint32_t count = static_cast<uint32_t>(positions_.size());
  const Point* const positions = positions_.data();
  const uint32_t* const targets = index_.lists.targets.data();
  const uint32_t* const sources = index_.sources.data();
  const uint32_t* const slots = index_.pullSlots.data();
  Point* const sourceTerms = sourceTerms_.data();
  uint8_t* const sourceSkips = sourceSkips_.data();
  WalkIndex::Term* const terms[2] = {index_.before.terms.data(), index_.after.terms.data()};
  const float k = springConstant_;
  const uint32_t first = index_.lists.starts[part.firstNode], past = index_.lists.starts[part.pastNode];
  uint32_t stop = kNoPull;
  constexpr uint32_t kAhead = 16;
  for (uint32_t e = first; e < past; ++e) {
    // The targets lie anywhere in the sequence: fetch them a little ahead.
    if (e + kAhead < past && targets[e + kAhead] < count) {
      __builtin_prefetch(&positions[targets[e + kAhead]]);
    }
    const uint32_t o = targets[e];
    const uint32_t slot = slots[e];
    Spring spring;
    const Reach reach =
        o < count ? springBetween(positions[sources[e]], positions[o], spring) : Reach::kSkip;
    if (reach == Reach::kStop && stop == kNoPull) stop = e;
    const bool pull = reach == Reach::kPull;
    sourceSkips[e] = pull ? 0 : 1;
    if (pull) {
      sourceTerms[e] = Point{sourcePull(spring, spring.ux, k), sourcePull(spring, spring.uy, k)};
    }
    if (slot == kNoPull) continue;
    // An edge without a pull files 0, which leaves the target's force as it is.
    terms[slot >> 31][slot & ~kAfterBit] =
        pull ? WalkIndex::Term{targetPull(spring, spring.ux, k), targetPull(spring, spring.uy, k)}
             : WalkIndex::Term{0.0, 0.0};
  }
  firstStop = stop;
}

// The forces of the part's nodes from the pulls of the edges numbered below
// `cut`, in the order the plain step takes them.
template <bool kCut>
void LayoutStep::gatherForces(const Part& part, uint32_t cut) {
  Point* const forces = forces_.data();
  for (uint32_t v = part.firstNode; v < part.pastNode; ++v) forces[v] = Point{0.0f, 0.0f};
  auto pullTargets = [&](const WalkIndex::TargetPulls& pulls) {
    const uint32_t* const nodes = pulls.nodes.data();
    const uint32_t* const edges = pulls.edges.data();
    const WalkIndex::Term* const terms = pulls.terms.data();
    const uint32_t past = pulls.starts[part.pastNode];
    for (uint32_t i = pulls.starts[part.firstNode]; i < past; ++i) {
      if (kCut && edges[i] >= cut) continue;
      Point& f = forces[nodes[i]];
      f.x = pulledTarget(f.x, terms[i].x);
      f.y = pulledTarget(f.y, terms[i].y);
    }
  };
  pullTargets(index_.before);
  const uint32_t* const sources = index_.sources.data();
  const Point* const sourceTerms = sourceTerms_.data();
  const uint8_t* const sourceSkips = sourceSkips_.data();
  const uint32_t past = kCut ? std::min(index_.lists.starts[part.pastNode], cut)
                             : index_.lists.starts[part.pastNode];
  for (uint32_t e = index_.lists.starts[part.firstNode]; e < past; ++e) {
    if (sourceSkips[e]) continue;
    Point& f = forces[sources[e]];
    f.x = pulledSource(f.x, sourceTerms[e].x);
    f.y = pulledSource(f.y, sourceTerms[e].y);
  }
  pullTargets(index_.after);
}

void LayoutStep::walkStep(double dt) {
  if (dt < 0.0) return;
  stepped_ = true;
  // The positions and lists are those of the step before, which ended in
  // the springs: this one ends there too, with the same forces.
  if (stalled_) return;

  const uint32_t count = static_cast<uint32_t>(positions_.size());
  const unsigned parts = static_cast<unsigned>(parts_.size());
  // Whether this step pushes is known before the springs (they change
  // neither the counter nor the skip), and only then is the centroid needed.
  const bool push = counter_->value() >= repelFrameSkip_;

  // A step after the walk's first may hold the far repulsion: the
  // positions are then taken into the tree beside the springs.
  const bool many = manyBody_.active();
  const bool bound = many && manyBody_.repels();
  const uint8_t* const mask = many ? walkMask(count) : nullptr;
  const unsigned holding = bound && walkBoundsKnown_ && walkSteps_ > 0
                               ? manyBody_.beginHold(positions_.data(), count, mask, walkBounds_)
                               : 0;
  std::vector<uint32_t>& firstStops = firstStops_;
  firstStops.assign(parts, kNoPull);
  pool_->run(parts + holding, [&](unsigned part) {
    if (part < parts) {
      springs(parts_[part], firstStops[part]);
    } else {
      manyBody_.holdPart(part - parts);
    }
  });
  uint32_t cut = kNoPull;
  for (uint32_t e : firstStops) cut = std::min(cut, e);
  if (cut != kNoPull) {
    pool_->run(parts, [&](unsigned part) { gatherForces<true>(parts_[part], cut); });
    stalled_ = true;
    return;
  }

  // The forces between all nodes, from the positions the springs saw.
  if (many) {
    manyBody_.prepare(positions_.data(), count, mask, *pool_,
                      bound && walkBoundsKnown_ ? &walkBounds_ : nullptr, walkSteps_ > 0);
  }
  ++walkSteps_;
  if (bound) partBounds_.assign(parts, ManyBody::Bounds{});

  float cx = 0.0f, cy = 0.0f;
  if (push) {
    float sumX = 0.0f, sumY = 0.0f;
    for (const Point& p : positions_) {
      sumX += p.x;
      sumY += p.y;
    }
    cx = sumX / static_cast<float>(count);
    cy = sumY / static_cast<float>(count);
  }
  const float force = repelForce_;
  pool_->run(parts, [&](unsigned index) {
    const Part& part = parts_[index];
    gatherForces<false>(part, kNoPull);
    if (many) {
      for (uint32_t v = part.firstNode; v < part.pastNode; ++v) {
        const Point many = manyBody_.force(v);
        forces_[v].x += many.x;
        forces_[v].y += many.y;
      }
    }
    const Point* const positions = positions_.data();
    const Point* const forces = forces_.data();
    // prevNodes_ is the history of the step before: after this step's shift
    // it is the one two steps ago, which the momentum reads.
    const Point* const history = prevNodes_.data();
    Point* const pushed = pushed_.data();
    Point* const moved = moved_.data();
    for (uint32_t v = part.firstNode; v < part.pastNode; ++v) {
      Point now = positions[v];
      if (push) {
        now = pushedAway(now, cx, cy, force);
        pushed[v] = now;
      }
      moved[v] = movedOn(now, history[v], forces[v], dt);
    }
    // The next step's box, as the positions are made.
    if (bound) {
      ManyBody::Bounds bounds;
      for (uint32_t v = part.firstNode; v < part.pastNode; ++v) {
        if (ManyBody::takesPart(mask, v, moved[v])) bounds.take(moved[v]);
      }
      partBounds_[index] = bounds;
    }
  });
  if (bound) {
    walkBounds_ = ManyBody::Bounds{};
    for (const ManyBody::Bounds& bounds : partBounds_) walkBounds_.take(bounds);
  }
  walkBoundsKnown_ = bound;

  countStep(*counter_, repelFrameSkip_);  // pushes exactly when `push` says
  // The history shift without copies: prevPrev takes prev, prev takes the
  // positions before the movement (the pushed ones on a push step), and the
  // moved positions become the current ones.
  prevPrevNodes_.swap(prevNodes_);
  if (push) {
    prevNodes_.swap(pushed_);
  } else {
    prevNodes_.swap(positions_);
  }
  positions_.swap(moved_);
}

void LayoutStep::endWalk(std::vector<Node>& nodes) {
  if (!stepped_) return;
  pool_->run(static_cast<unsigned>(parts_.size()), [&](unsigned part) {
    for (uint32_t v = parts_[part].firstNode; v < parts_[part].pastNode; ++v) {
      nodes[v].x = positions_[v].x;
      nodes[v].y = positions_[v].y;
      nodes[v].forceX = forces_[v].x;
      nodes[v].forceY = forces_[v].y;
    }
  });
  stepped_ = false;
}

void LayoutStep::placeNode(std::vector<Node>& nodes, size_t index, Point at) {
  if (index >= nodes.size()) return;
  syncHistorySize(nodes);
  nodes[index].x = at.x;
  nodes[index].y = at.y;
  prevNodes_[index] = at;
  prevPrevNodes_[index] = at;
}

void LayoutStep::restartHistory(const std::vector<Node>& nodes) {
  prevNodes_.clear();
  for (const Node& node : nodes) prevNodes_.push_back(Point{node.x, node.y});
  prevPrevNodes_ = prevNodes_;
}

void LayoutStep::scatter(std::vector<Node>& nodes, Rect region) {
  for (Node& node : nodes) {
    node.x = region.origin.x + getRandom(region.size.width);
    node.y = region.origin.y + getRandom(region.size.height);
  }
  // The history is kept, so that the next steps carry part of the jump on.
  // A history that is no number at all (after the layout blew up) would
  // carry NaN or infinity straight back into the new positions, and the
  // nodes could never be brought back: such entries take the new position.
  syncHistorySize(nodes);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Point fresh{nodes[i].x, nodes[i].y};
    for (Point* history : {&prevNodes_[i], &prevPrevNodes_[i]}) {
      if (!std::isfinite(history->x) || !std::isfinite(history->y)) *history = fresh;
    }
  }
}
