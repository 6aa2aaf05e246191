#pragma once

#include <optional>
#include <vector>

#include "model/Node.h"
#include "platform/Geometry.h"

// Moving the drawing bounds with the pointer and the keys: zoom about a
// point, pan with a drag, fit to the nodes. Plain rectangle arithmetic, no Qt.
// Each gives none where the result would not be a rectangle that can be
// drawn and picked in (a size of 0, not finite, or so small against its
// origin that single precision cannot tell its edges apart): the caller
// then keeps the bounds it has.

// The bounds zoomed by `factor` (above 1 shows less, below 1 more) about the
// model point `anchor`, which keeps its place in the view.
std::optional<Rect> zoomedBounds(Rect bounds, Point anchor, double factor);

// The bounds moved so that the picture follows a drag of `drag` in view
// units (x to the right, y upwards) in a view of `viewSize`.
std::optional<Rect> pannedBounds(Rect bounds, Point drag, Size viewSize);

// The bounding box of the nodes whose positions are finite, widened by
// `margin` of its size on every side, then widened in one direction to the
// view's proportions (so that the picture is not stretched) about its
// centre. Nodes all at one point keep the size of `current`, centred on
// them. None when no node has a finite position.
std::optional<Rect> boundsFittingNodes(const std::vector<Node>& nodes, Size viewSize, Rect current,
                                       double margin = 0.05);
