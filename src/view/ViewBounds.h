#pragma once

#include <cstdint>
#include <optional>
#include <span>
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
// Only the nodes that `shown` marks count, when it is not empty.
std::optional<Rect> boundsFittingNodes(const std::vector<Node>& nodes, Size viewSize, Rect current,
                                       double margin = 0.05, std::span<const uint8_t> shown = {});

// The share of the shown nodes the camera that follows leaves out of its
// box: the farthest from their middle (a stray node or a few far out would
// otherwise shrink the bulk of the picture to a corner of it).
inline constexpr double kFollowLeavesOut = 0.05;

// Where the camera that follows the nodes aims: boundsFittingNodes (5 %
// margin, the view's proportions) of the shown nodes (all when `shown` is
// empty) with finite positions, less the `leaveOut` share of them (rounded
// down, so none of fewer than 1 / leaveOut) that lie farthest from the
// median of their x and of their y.
std::optional<Rect> boundsFollowingNodes(const std::vector<Node>& nodes, Size viewSize, Rect current,
                                         std::span<const uint8_t> shown = {},
                                         double leaveOut = kFollowLeavesOut);

// One step of the camera that follows the nodes: the bounds moved from
// `current` toward `target` by the share of the way an exponential ease
// with time constant `easing` covers in `elapsed` seconds of playback (0.15
// s: 95 % of the way in about half a second). Edges glide, so origin and
// size change together and the view's proportions of `target` are reached
// as it is. An elapsed time of 0 (or less) keeps `current`; none is not a
// drawable rectangle.
std::optional<Rect> glidedBounds(Rect current, Rect target, double elapsed, double easing = 0.15);

// Whether two bounds differ by less than a quarter of a pixel at every edge
// in a view of `viewSize`: the camera that follows is there.
bool boundsSettled(Rect a, Rect b, Size viewSize);
