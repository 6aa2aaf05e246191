#include <algorithm>
#include <atomic>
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
// on the target is formed in double precision and not clamped.
float pullOnSource(float force, float d, float u, float k) {
  return clampUnit(force + (d * u) * k);
}
float pullOnTarget(float force, float d, float u, float k) {
  return static_cast<float>(static_cast<double>(force) -
                            static_cast<double>(u) * static_cast<double>(d) *
                                static_cast<double>(k));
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
    o.forceX = pullOnTarget(o.forceX, spring.d, spring.ux, k);
    o.forceY = pullOnTarget(o.forceY, spring.d, spring.uy, k);
    forceX = pullOnSource(forceX, spring.d, spring.ux, k);
    forceY = pullOnSource(forceY, spring.d, spring.uy, k);
  }
  n.forceX = forceX;
  n.forceY = forceY;
  return true;
}

}  // namespace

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

void LayoutStep::advance(std::vector<Node>& nodes, double dt) {
  if (dt < 0.0) return;
  syncHistorySize(nodes);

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
// then the pulls from sources after v. The walk gathers exactly these for v
// in that order, from both ends of each edge, so nodes can be worked out
// apart from each other, and any cut of the nodes into parts gives the same
// forces. The push and the movement are per node anyway. The centroid is
// the one sum over all nodes: it stays a plain sum in index order on one
// thread, and is only taken in the steps that push.
//
// A step that ends in the springs leaves the forces of the edges before the
// stopping one (the first in edge order that is too short); the walk finds
// that edge and gathers the forces up to it.

namespace {

// Nodes and edges per part of a step: below that a thread costs more than
// its share of the work saves.
constexpr size_t kWorkPerPart = 12288;

// Where a node's force is gathered from: the walk's arrays.
struct Gather {
  const Point* positions;
  const uint32_t* starts;
  const uint32_t* targets;
  const uint32_t* inStarts;
  const uint32_t* inSources;
  const uint32_t* inEdges;
  uint32_t count;
  float k;

  // Node v's force after its edges numbered below `cut` (all edges when
  // kCut is false). Sets `stop` when one of its own edges stops the step.
  template <bool kCut>
  Point force(uint32_t v, uint32_t cut, bool& stop) const {
    constexpr uint32_t kAhead = 8;
    const Point at = positions[v];
    float forceX = 0.0f, forceY = 0.0f;
    auto pulledBy = [&](uint32_t j) {
      Spring spring;
      if (springBetween(positions[inSources[j]], at, spring) != Reach::kPull) return;
      forceX = pullOnTarget(forceX, spring.d, spring.ux, k);
      forceY = pullOnTarget(forceY, spring.d, spring.uy, k);
    };
    uint32_t j = inStarts[v];
    const uint32_t inPast = inStarts[v + 1];
    for (; j < inPast && inSources[j] < v; ++j) {  // from sources before v
      if (kCut && inEdges[j] >= cut) return Point{forceX, forceY};
      pulledBy(j);
    }
    const uint32_t past = starts[v + 1];
    for (uint32_t e = starts[v]; e < past; ++e) {  // v's own edges
      if (kCut && e >= cut) return Point{forceX, forceY};
      if (e + kAhead < past && targets[e + kAhead] < count) {
        __builtin_prefetch(&positions[targets[e + kAhead]]);
      }
      const uint32_t o = targets[e];
      if (o >= count) continue;  // a list filled by hand may hold anything
      Spring spring;
      const Reach reach = springBetween(at, positions[o], spring);
      if (reach == Reach::kStop) stop = true;
      if (reach != Reach::kPull) continue;
      forceX = pullOnSource(forceX, spring.d, spring.ux, k);
      forceY = pullOnSource(forceY, spring.d, spring.uy, k);
    }
    for (; j < inPast; ++j) {  // from sources after v
      if (kCut && inEdges[j] >= cut) break;
      pulledBy(j);
    }
    return Point{forceX, forceY};
  }
};

}  // namespace

void LayoutStep::beginWalk(const std::vector<Node>& nodes) {
  syncHistorySize(nodes);
  if (!lists_.heldBy(nodes, *pool_)) {
    lists_.takeFrom(nodes, *pool_);
    indexReady_ = false;
  }
  if (!indexReady_) prepareWalkIndex();
  cutIntoParts();

  const size_t count = nodes.size();
  positions_.resize(count);
  forces_.resize(count);
  moved_.resize(count);
  pushed_.resize(count);
  pool_->run(static_cast<unsigned>(parts_.size()), [&](unsigned part) {
    for (uint32_t v = parts_[part].firstNode; v < parts_[part].pastNode; ++v) {
      positions_[v] = Point{nodes[v].x, nodes[v].y};
    }
  });
  stepped_ = false;
  stalled_ = false;
}

void LayoutStep::prepareWalkIndex() {
  // Sources of each node's incoming edges, by a counting sort over the
  // edges in edge order, so that each node's run stays in edge order.
  const uint32_t count = static_cast<uint32_t>(lists_.nodeCount());
  const uint32_t* starts = lists_.starts.data();
  const uint32_t* targets = lists_.targets.data();
  inStarts_.assign(count + 1, 0);
  for (uint32_t v = 0; v < count; ++v) {
    for (uint32_t e = starts[v]; e < starts[v + 1]; ++e) {
      const uint32_t o = targets[e];
      if (o < count && o != v) ++inStarts_[o + 1];
    }
  }
  for (uint32_t v = 0; v < count; ++v) inStarts_[v + 1] += inStarts_[v];
  const uint32_t total = count == 0 ? 0 : inStarts_[count];
  inSources_.resize(total);
  inEdges_.resize(total);
  std::vector<uint32_t> cursor(inStarts_.begin(), inStarts_.end() - (count == 0 ? 0 : 1));
  for (uint32_t v = 0; v < count; ++v) {
    for (uint32_t e = starts[v]; e < starts[v + 1]; ++e) {
      const uint32_t o = targets[e];
      if (o >= count || o == v) continue;
      const uint32_t slot = cursor[o]++;
      inSources_[slot] = v;
      inEdges_[slot] = e;
    }
  }
  if (count == 0) inStarts_.assign(1, 0);
  indexReady_ = true;
}

void LayoutStep::cutIntoParts() {
  // Parts of about equal work, a node and its edges at both ends counting
  // one each: the work before node v is v + starts[v] + inStarts[v].
  const uint32_t count = static_cast<uint32_t>(lists_.nodeCount());
  auto workBefore = [&](uint32_t v) -> size_t {
    return size_t{v} + lists_.starts[v] + inStarts_[v];
  };
  const size_t total = count == 0 ? 0 : workBefore(count);
  const unsigned parts = walkParts_ != 0 ? walkParts_
                                         : partsFor(total, kWorkPerPart, pool_->threads());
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
        if (workBefore(mid) < share) low = mid + 1; else high = mid;
      }
      past = low;
    }
    parts_.push_back(Part{first, past});
    first = past;
  }
}

void LayoutStep::walkStep(double dt) {
  if (dt < 0.0) return;
  stepped_ = true;
  // The positions and lists are those of the step before, which ended in
  // the springs: this one ends there too, with the same forces.
  if (stalled_) return;

  const uint32_t count = static_cast<uint32_t>(positions_.size());
  // Whether this step pushes is known before the springs (they change
  // neither the counter nor the skip), and only then is the centroid needed.
  const bool push = counter_->value() >= repelFrameSkip_;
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

  const Gather gather{positions_.data(),  lists_.starts.data(), lists_.targets.data(),
                      inStarts_.data(),   inSources_.data(),    inEdges_.data(),
                      count,              springConstant_};
  const float force = repelForce_;
  std::atomic<bool> stopped{false};
  pool_->run(static_cast<unsigned>(parts_.size()), [&](unsigned part) {
    bool stop = false;
    for (uint32_t v = parts_[part].firstNode; v < parts_[part].pastNode; ++v) {
      const Point f = gather.force<false>(v, 0, stop);
      Point now = positions_[v];
      if (push) {
        now = pushedAway(now, cx, cy, force);
        pushed_[v] = now;
      }
      // prevNodes_ is the history of the step before: after this step's
      // shift it is the one two steps ago, which the momentum reads.
      moved_[v] = movedOn(now, prevNodes_[v], f, dt);
      forces_[v] = f;
    }
    if (stop) stopped.store(true, std::memory_order_relaxed);
  });
  if (stopped.load()) {
    stopInSprings();
    return;
  }

  const bool pushed = countStep(*counter_, repelFrameSkip_);
  (void)pushed;  // the same as `push`: nothing in between changes either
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

void LayoutStep::stopInSprings() {
  // The stopping edge: the first too-short one in edge order. Each part
  // finds its first; the parts' edges follow each other in edge order.
  const uint32_t count = static_cast<uint32_t>(positions_.size());
  const uint32_t none = static_cast<uint32_t>(lists_.targets.size());
  std::vector<uint32_t> firstStop(parts_.size(), none);
  pool_->run(static_cast<unsigned>(parts_.size()), [&](unsigned part) {
    for (uint32_t v = parts_[part].firstNode; v < parts_[part].pastNode; ++v) {
      for (uint32_t e = lists_.starts[v]; e < lists_.starts[v + 1]; ++e) {
        const uint32_t o = lists_.targets[e];
        Spring spring;
        if (o < count && springBetween(positions_[v], positions_[o], spring) == Reach::kStop) {
          firstStop[part] = e;
          return;
        }
      }
    }
  });
  uint32_t cut = none;
  for (uint32_t e : firstStop) cut = std::min(cut, e);

  const Gather gather{positions_.data(),  lists_.starts.data(), lists_.targets.data(),
                      inStarts_.data(),   inSources_.data(),    inEdges_.data(),
                      count,              springConstant_};
  pool_->run(static_cast<unsigned>(parts_.size()), [&](unsigned part) {
    bool stop = false;
    for (uint32_t v = parts_[part].firstNode; v < parts_[part].pastNode; ++v) {
      forces_[v] = gather.force<true>(v, cut, stop);
    }
  });
  stalled_ = true;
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
