#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "model/Node.h"
#include "platform/Geometry.h"

// Picking a node with the pointer.

// The model point under a press at `press` in view coordinates (origin at
// the view's bottom-left, y upwards) in a view of `viewSize` that shows the
// model rectangle `bounds`; in single precision, as the press is mapped.
Point modelPointOfPress(Point press, Size viewSize, Rect bounds);

// The node picked at model point `at`: the lowest index whose centre lies
// within a radius of 0.01 of it (even when a later node lies nearer), or -1
// when none does. The squared distance is formed in single precision and
// compared in double; a position that is not a number is never picked.
int32_t pickNode(const std::vector<Node>& nodes, Point at);

// As pickNode, among the nodes for which `shown(index)` is true: a node
// that is not shown is never picked, and one below it can be.
int32_t pickNode(const std::vector<Node>& nodes, Point at, const std::function<bool(int32_t)>& shown);
