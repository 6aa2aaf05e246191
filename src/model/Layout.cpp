#include <cmath>

#include "model/DynamicNetwork.h"

namespace {

// Paces the push away from the centroid. One counter for the whole process:
// it carries over from one data set to the next and is never reset by a
// load or a scatter.
int32_t repelCounter = 0;

float clampUnit(float value) {
  if (value > 1.0f) return 1.0f;
  if (value < -1.0f) return -1.0f;
  return value;
}

}  // namespace

int32_t layoutRepelCounter() { return repelCounter; }

void DynamicNetwork::syncHistorySize() {
  // A load makes both history lists copies of the nodes. Nodes that came
  // some other way (put into the sequence by hand) get their current
  // position as history, as if they had just been loaded.
  const size_t count = nodes_.size();
  for (std::vector<Point>* history : {&prevNodes_, &prevPrevNodes_}) {
    if (history->size() > count) history->resize(count);
    for (size_t i = history->size(); i < count; ++i) {
      history->push_back(Point{nodes_[i].x, nodes_[i].y});
    }
  }
}

void DynamicNetwork::advanceNodePositions(double dt) {
  if (dt < 0.0) return;
  syncHistorySize();

  for (Node& node : nodes_) {
    node.forceX = 0.0f;
    node.forceY = 0.0f;
  }

  // Springs without rest length along every active edge. The pull on the
  // edge's source is clamped to [-1, 1] after each of its edges; the pull on
  // the target is not.
  const size_t count = nodes_.size();
  const float k = springConstant_;
  for (Node& n : nodes_) {
    for (uint32_t index : n.neighbors) {
      if (index >= count) continue;  // a list filled by hand may hold anything
      Node& o = nodes_[index];
      const float dx = o.x - n.x;
      const float dy = o.y - n.y;
      const float d = std::sqrt(dx * dx + dy * dy);
      // Self-loops and nodes on one spot give no direction: no force.
      if (!(static_cast<double>(d) > 0.0001)) continue;
      // Two ends this close stop the whole step: nothing moves, the history
      // stays and the counter stands, until the edges or positions change.
      if (static_cast<double>(d) < 0.001) return;
      const float ux = dx / d;
      const float uy = dy / d;
      n.forceX += (d * ux) * k;
      n.forceY += (d * uy) * k;
      o.forceX = static_cast<float>(static_cast<double>(o.forceX) -
                                    static_cast<double>(ux) * static_cast<double>(d) *
                                        static_cast<double>(k));
      o.forceY = static_cast<float>(static_cast<double>(o.forceY) -
                                    static_cast<double>(uy) * static_cast<double>(d) *
                                        static_cast<double>(k));
      n.forceX = clampUnit(n.forceX);
      n.forceY = clampUnit(n.forceY);
    }
  }

  float sumX = 0.0f, sumY = 0.0f;
  for (const Node& node : nodes_) {
    sumX += node.x;
    sumY += node.y;
  }
  const float cx = sumX / static_cast<float>(count);
  const float cy = sumY / static_cast<float>(count);

  // Every (repelFrameSkip + 1)-th step pushes every node the distance
  // repelForce straight away from the centroid taken before the push.
  const int32_t counted = repelCounter;
  // Wraps (instead of overflowing) only after 2^31 steps without a push.
  repelCounter = static_cast<int32_t>(static_cast<uint32_t>(counted) + 1u);
  if (counted >= repelFrameSkip_) {
    repelCounter = 0;
    const float force = repelForce_;
    for (Node& node : nodes_) {
      const float ex = node.x - cx;
      const float ey = node.y - cy;
      const float r = std::sqrt(ex * ex + ey * ey);
      if (static_cast<double>(r) > 0.0001) {
        node.x += ex * force / r;
        node.y += (node.y - cy) * force / r;
      }
    }
  }

  // History shift: prevPrev takes prev, prev takes the nodes as they stand
  // now (after the push, before the movement).
  prevPrevNodes_.swap(prevNodes_);
  for (size_t i = 0; i < count; ++i) prevNodes_[i] = Point{nodes_[i].x, nodes_[i].y};

  // Damped movement: 0.2 of the previous step's movement carries on, plus
  // the force scaled by dt squared.
  for (size_t i = 0; i < count; ++i) {
    Node& node = nodes_[i];
    const Point& p = prevPrevNodes_[i];
    const double momentumX = static_cast<double>(node.x - p.x) * 0.2;
    const double momentumY = static_cast<double>(node.y - p.y) * 0.2;
    node.x = static_cast<float>(static_cast<double>(node.x) +
                                (momentumX + static_cast<double>(node.forceX) * dt * dt));
    node.y = static_cast<float>(static_cast<double>(node.y) +
                                (momentumY + static_cast<double>(node.forceY) * dt * dt));
  }
}

void DynamicNetwork::resetPositions() {
  for (Node& node : nodes_) {
    node.x = initRegion_.origin.x + getRandom(initRegion_.size.width);
    node.y = initRegion_.origin.y + getRandom(initRegion_.size.height);
  }
}
