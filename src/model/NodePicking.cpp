/*
 * Maps a press from view to model coordinates, then scans the nodes in index order and stops at
 * the first one within the pick radius.
 */
#include "model/NodePicking.h"

#include <cstddef>

namespace {

// Squared pick radius in model coordinates: a radius of 0.01, whatever the
// view's size or the point size.
constexpr double kPickRadiusSquared = 0.0001;

}  // namespace

Point modelPointOfPress(Point press, Size viewSize, Rect bounds) {
  // A press at x 200 in a view 800 wide, over bounds that start at -1 and are 2 wide, gives 200 /
  // 800 * 2 - 1 = -0.5.
  return {press.x / viewSize.width * bounds.size.width + bounds.origin.x,
          press.y / viewSize.height * bounds.size.height + bounds.origin.y};
}

int32_t pickNode(const std::vector<Node>& nodes, Point at) {
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const float dx = at.x - nodes[i].x;
    const float dy = at.y - nodes[i].y;
    const float d = dx * dx + dy * dy;
    if (static_cast<double>(d) < kPickRadiusSquared) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t pickNode(const std::vector<Node>& nodes, Point at, const std::function<bool(int32_t)>& shown) {
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const float dx = at.x - nodes[i].x;
    const float dy = at.y - nodes[i].y;
    const float d = dx * dx + dy * dy;
    // The distance is tested first, so shown is called only for nodes within the radius.
    if (static_cast<double>(d) < kPickRadiusSquared && shown(static_cast<int32_t>(i))) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}
