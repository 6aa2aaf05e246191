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

// Pulls source n and the targets of its list together; false when two ends
// are so close that the whole step must end. The source's force lives in
// locals across its list: an edge that changes another node's force never
// has n as that node (a node's edge to itself has no length and is skipped).
// The targets lie anywhere in the sequence, so they are fetched a little
// ahead; `readable` entries from `list` on may be read for that, which in a
// flattened array reaches into the lists of the next sources.
bool pullAlong(std::vector<Node>& nodes, Node& n, const uint32_t* list, size_t length,
               size_t readable, float k) {
  constexpr size_t kTargetsAhead = 6;
  const size_t count = nodes.size();
  const float nx = n.x, ny = n.y;
  float forceX = n.forceX, forceY = n.forceY;
  for (size_t j = 0; j < length; ++j) {
    if (j + kTargetsAhead < readable && list[j + kTargetsAhead] < count) {
      __builtin_prefetch(&nodes[list[j + kTargetsAhead]]);
    }
    const uint32_t index = list[j];
    if (index >= count) continue;  // a list filled by hand may hold anything
    Node& o = nodes[index];
    const float dx = o.x - nx;
    const float dy = o.y - ny;
    const float d = std::sqrt(dx * dx + dy * dy);
    // Self-loops and nodes on one spot give no direction: no force.
    if (!(static_cast<double>(d) > 0.0001)) continue;
    // Two ends this close stop the whole step: nothing moves, the history
    // stays and the counter stands, until the edges or positions change.
    if (static_cast<double>(d) < 0.001) {
      n.forceX = forceX;
      n.forceY = forceY;
      return false;
    }
    const float ux = dx / d;
    const float uy = dy / d;
    o.forceX = static_cast<float>(static_cast<double>(o.forceX) -
                                  static_cast<double>(ux) * static_cast<double>(d) *
                                      static_cast<double>(k));
    o.forceY = static_cast<float>(static_cast<double>(o.forceY) -
                                  static_cast<double>(uy) * static_cast<double>(d) *
                                      static_cast<double>(k));
    // The source's pull is clamped to [-1, 1] after each of its edges; the
    // pull on the target is not.
    forceX = clampUnit(forceX + (d * ux) * k);
    forceY = clampUnit(forceY + (d * uy) * k);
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

void LayoutStep::advance(std::vector<Node>& nodes, double dt) { step(nodes, dt, nullptr); }

void LayoutStep::advanceOnStepLists(std::vector<Node>& nodes, double dt) {
  step(nodes, dt, &stepLists_);
}

void LayoutStep::takeStepLists(const std::vector<Node>& nodes) {
  stepLists_.sources.clear();
  stepLists_.starts.clear();
  stepLists_.targets.clear();
  for (size_t i = 0; i < nodes.size(); ++i) {
    const std::vector<uint32_t>& list = nodes[i].neighbors;
    if (list.empty()) continue;
    stepLists_.sources.push_back(static_cast<uint32_t>(i));
    stepLists_.starts.push_back(static_cast<uint32_t>(stepLists_.targets.size()));
    stepLists_.targets.insert(stepLists_.targets.end(), list.begin(), list.end());
  }
  stepLists_.starts.push_back(static_cast<uint32_t>(stepLists_.targets.size()));
}

void LayoutStep::step(std::vector<Node>& nodes, double dt, const StepLists* lists) {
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
  // in index order.
  const size_t count = nodes.size();
  const float k = springConstant_;
  if (lists) {
    const size_t sources = lists->sources.size();
    for (size_t s = 0; s < sources; ++s) {
      const uint32_t first = lists->starts[s], past = lists->starts[s + 1];
      if (!pullAlong(nodes, nodes[lists->sources[s]], lists->targets.data() + first,
                     past - first, lists->targets.size() - first, k)) {
        return;
      }
    }
  } else {
    // The lists are separate allocations: fetching them a little ahead keeps
    // the loop from waiting on memory at every node.
    constexpr size_t kListsAhead = 8;
    for (size_t i = 0; i < count; ++i) {
      if (i + kListsAhead < count) {
        const std::vector<uint32_t>& ahead = nodes[i + kListsAhead].neighbors;
        if (!ahead.empty()) __builtin_prefetch(ahead.data());
      }
      Node& n = nodes[i];
      if (n.neighbors.empty()) continue;
      const size_t length = n.neighbors.size();
      if (!pullAlong(nodes, n, n.neighbors.data(), length, length, k)) return;
    }
  }

  const float cx = sumX / static_cast<float>(count);
  const float cy = sumY / static_cast<float>(count);

  // Every (repelFrameSkip + 1)-th step pushes every node the distance
  // repelForce straight away from the centroid taken before the push.
  const int32_t counted = counter_->value();
  // Wraps (instead of overflowing) only after 2^31 steps without a push.
  counter_->setValue(static_cast<int32_t>(static_cast<uint32_t>(counted) + 1u));
  if (counted >= repelFrameSkip_) {
    counter_->setValue(0);
    const float force = repelForce_;
    for (Node& node : nodes) {
      const float ex = node.x - cx;
      const float ey = node.y - cy;
      const float r = std::sqrt(ex * ex + ey * ey);
      if (static_cast<double>(r) > 0.0001) {
        node.x += ex * force / r;
        node.y += ey * force / r;  // ey is node.y - cy: the line above moved x alone
      }
    }
  }

  // History shift, then the damped movement, in one pass: prevPrev takes
  // prev, prev takes the nodes as they stand now (after the push, before the
  // movement). Each node then moves on by 0.2 of the previous step's
  // movement plus its force scaled by dt squared.
  prevPrevNodes_.swap(prevNodes_);
  for (size_t i = 0; i < count; ++i) {
    Node& node = nodes[i];
    const Point p = prevPrevNodes_[i];
    prevNodes_[i] = Point{node.x, node.y};
    const double momentumX = static_cast<double>(node.x - p.x) * 0.2;
    const double momentumY = static_cast<double>(node.y - p.y) * 0.2;
    node.x = static_cast<float>(static_cast<double>(node.x) +
                                (momentumX + static_cast<double>(node.forceX) * dt * dt));
    node.y = static_cast<float>(static_cast<double>(node.y) +
                                (momentumY + static_cast<double>(node.forceY) * dt * dt));
  }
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
