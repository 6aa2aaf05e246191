#pragma once

// The layout benchmarks' start: every node at a point of its own, and a way
// back to it between runs.

#include <vector>

#include "model/DynamicNetwork.h"

namespace bench {

// Puts node i at start[i].
inline void placeNodes(DynamicNetwork& net, const std::vector<Point>& start) {
  std::vector<Node>& nodes = net.nodes();
  for (size_t i = 0; i < start.size(); ++i) {
    nodes[i].x = start[i].x;
    nodes[i].y = start[i].y;
  }
}

// Puts the layout back to the start with a history equal to it, as after a
// load: no momentum. The history lists have only read access; the model
// itself is not const, so writing them through const_cast is sound.
inline void restoreLayout(DynamicNetwork& net, const std::vector<Point>& start) {
  placeNodes(net, start);
  const_cast<std::vector<Point>&>(net.prevNodes()) = start;
  const_cast<std::vector<Point>&>(net.prevPrevNodes()) = start;
}

}  // namespace bench
