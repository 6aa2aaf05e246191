#pragma once

#include <cstdint>
#include <vector>

// One node of the network: its position, the spring force gathered in the
// current layout step, and the targets of its active edges at the model's
// current time. A plain value: copying a node copies its neighbour list.
struct Node {
  Node(float x, float y) : x(x), y(y) {}

  float x, y;
  float forceX = 0.0f, forceY = 0.0f;
  std::vector<uint32_t> neighbors;
};
