/*
 * Works out new view rectangles in double and narrows them to float in one place, drawable, which
 * also decides whether a result is usable. Zooming, panning, fitting and gliding all end there, so
 * they share one rule for giving none. boundsFollowingNodes chooses which nodes count and hands
 * them as a mask to boundsFittingNodes, which builds the box. A glide steps toward such a box, and
 * boundsSettled tells when the steps may stop. Nothing carries over between calls except the
 * capacity of a few per-thread scratch vectors.
 */
#include "view/ViewBounds.h"

#include <algorithm>
#include <cmath>

namespace {

// The tests run on the narrowed floats because those are what the caller gets: a width of 1e-50 is
// positive as a double but 0 as a float. Negative sizes pass, so flipped bounds stay usable.
std::optional<Rect> drawable(double x, double y, double width, double height) {
  const Rect rect{{static_cast<float>(x), static_cast<float>(y)},
                  {static_cast<float>(width), static_cast<float>(height)}};
  const float values[] = {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
  for (const float value : values) {
    if (!std::isfinite(value)) return std::nullopt;
  }
  if (rect.size.width == 0.0f || rect.size.height == 0.0f) return std::nullopt;
  // Finite parts can still have an infinite sum: an origin of 3e38 and a width of 3e38 overflow a
  // float.
  const float right = rect.origin.x + rect.size.width;
  const float top = rect.origin.y + rect.size.height;
  if (!std::isfinite(right) || !std::isfinite(top)) return std::nullopt;
  // At an origin of 16777216 a width of 1 is lost in rounding, and both edges would be the same
  // float.
  if (right == rect.origin.x || top == rect.origin.y) return std::nullopt;
  return rect;
}

}  // namespace

std::optional<Rect> zoomedBounds(Rect bounds, Point anchor, double factor) {
  // Written as a negated comparison so that NaN is refused along with zero and negative factors.
  if (!(factor > 0.0) || !std::isfinite(factor)) return std::nullopt;
  const double ax = anchor.x, ay = anchor.y;
  // Dividing the anchor's distance from the origin and the size by the same factor keeps the
  // anchor's relative place. With origin -1, width 2, anchor 0.5 and factor 2, the origin becomes
  // -0.25 and the width 1; the anchor is three quarters across before and after.
  const double x = ax - (ax - static_cast<double>(bounds.origin.x)) / factor;
  const double y = ay - (ay - static_cast<double>(bounds.origin.y)) / factor;
  return drawable(x, y, static_cast<double>(bounds.size.width) / factor,
                  static_cast<double>(bounds.size.height) / factor);
}

std::optional<Rect> pannedBounds(Rect bounds, Point drag, Size viewSize) {
  if (!(viewSize.width > 0.0f) || !(viewSize.height > 0.0f)) return std::nullopt;
  const double width = bounds.size.width, height = bounds.size.height;
  // The bounds move against the drag, so the picture moves with it: dragging 50 units right in a
  // view 200 wide, with bounds 2 wide, lowers x by 0.5.
  const double x = static_cast<double>(bounds.origin.x) -
                   static_cast<double>(drag.x) / static_cast<double>(viewSize.width) * width;
  const double y = static_cast<double>(bounds.origin.y) -
                   static_cast<double>(drag.y) / static_cast<double>(viewSize.height) * height;
  return drawable(x, y, width, height);
}

std::optional<Rect> boundsFittingNodes(const std::vector<Node>& nodes, Size viewSize, Rect current,
                                       double margin, std::span<const uint8_t> shown) {
  bool any = false;
  double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Node& node = nodes[i];
    // A mask shorter than the node list hides the nodes past its end; an empty mask hides none.
    if (!shown.empty() && (i >= shown.size() || shown[i] == 0)) continue;
    if (!std::isfinite(node.x) || !std::isfinite(node.y)) continue;
    const double x = node.x, y = node.y;
    // The first node counted sets all four edges; otherwise the initial zeros would pull the
    // origin into the box.
    if (!any) {
      left = right = x;
      bottom = top = y;
      any = true;
    } else {
      left = std::min(left, x);
      right = std::max(right, x);
      bottom = std::min(bottom, y);
      top = std::max(top, y);
    }
  }
  if (!any) return std::nullopt;

  const double centreX = (left + right) / 2.0, centreY = (bottom + top) / 2.0;
  double width = right - left, height = top - bottom;
  // Only a single point takes this branch. Nodes on one line have one size of 0 and get their
  // other size from the proportions below. The absolute value keeps the box upright when `current`
  // is flipped.
  if (width == 0.0 && height == 0.0) {
    width = std::fabs(static_cast<double>(current.size.width));
    height = std::fabs(static_cast<double>(current.size.height));
  } else {
    width *= 1.0 + 2.0 * margin;
    height *= 1.0 + 2.0 * margin;
    if (viewSize.width > 0.0f && viewSize.height > 0.0f) {
      // Only the side that is too short grows, so no node is cut off. A box of 2 by 1 with margin
      // 0.05 becomes 2.2 by 1.1, and in a square view 2.2 by 2.2.
      const double aspect = static_cast<double>(viewSize.width) / static_cast<double>(viewSize.height);
      if (width < height * aspect) {
        width = height * aspect;
      } else {
        height = width / aspect;
      }
    } else {
      // No proportions to keep: nodes on one line still get a square.
      width = std::max(width, height);
      // The width already holds the larger side here, so this makes the two equal.
      height = std::max(width, height);
    }
  }
  return drawable(centreX - width / 2.0, centreY - height / 2.0, width, height);
}

std::optional<Rect> boundsFollowingNodes(const std::vector<Node>& nodes, Size viewSize, Rect current,
                                         std::span<const uint8_t> shown, double leaveOut) {
  thread_local std::vector<uint32_t> followed;
  followed.clear();
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (!shown.empty() && (i >= shown.size() || shown[i] == 0)) continue;
    if (std::isfinite(nodes[i].x) && std::isfinite(nodes[i].y)) followed.push_back(static_cast<uint32_t>(i));
  }
  // NaN would pass through clamp unchanged, so a share that is not finite leaves nobody out.
  const double share = std::isfinite(leaveOut) ? std::clamp(leaveOut, 0.0, 1.0) : 0.0;
  // 50 nodes at 0.05 give 2.5, so 2 are left out; 19 give 0.95, so none.
  const auto left = static_cast<size_t>(std::floor(static_cast<double>(followed.size()) * share));
  // Also catches an empty `followed` and a share of 1, so the code below has at least one node to
  // keep.
  if (left == 0 || left >= followed.size()) {
    return boundsFittingNodes(nodes, viewSize, current, 0.05, shown);
  }
  // The middle: the median x and the median y (the upper one of an even count).
  thread_local std::vector<double> values;
  // nth_element reorders its input, so it works on a copy of the coordinates and `followed` keeps
  // its indices in order.
  auto median = [&](auto coordinate) {
    values.clear();
    for (const uint32_t i : followed) values.push_back(coordinate(nodes[i]));
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
  };
  const double middleX = median([](const Node& n) { return static_cast<double>(n.x); });
  const double middleY = median([](const Node& n) { return static_cast<double>(n.y); });
  // Squared distances rank the same as real ones, so no root is needed.
  auto distance = [&](const Node& n) {
    const double dx = static_cast<double>(n.x) - middleX, dy = static_cast<double>(n.y) - middleY;
    return dx * dx + dy * dy;
  };
  // The farthest distance kept; ties with it are kept too.
  values.clear();
  for (const uint32_t i : followed) values.push_back(distance(nodes[i]));
  // With 50 followed and 2 left out this is index 47: the 48th smallest distance, the last one
  // kept.
  const auto farthestKept = values.begin() + static_cast<std::ptrdiff_t>(followed.size() - left - 1);
  std::nth_element(values.begin(), farthestKept, values.end());
  const double reach = *farthestKept;
  thread_local std::vector<uint8_t> kept;
  kept.assign(nodes.size(), 0);
  // Comparing by distance rather than by rank means that ties can leave out fewer than `left`
  // nodes.
  for (const uint32_t i : followed) kept[i] = distance(nodes[i]) <= reach ? 1 : 0;
  return boundsFittingNodes(nodes, viewSize, current, 0.05, kept);
}

std::optional<Rect> glidedBounds(Rect current, Rect target, double elapsed, double easing) {
  if (!(elapsed > 0.0)) return drawable(current.origin.x, current.origin.y, current.size.width,
                                        current.size.height);
  // Steps compose: two of half the time cover the same share as one whole, so the glide does not
  // depend on the frame rate. An elapsed time equal to `easing` covers about 63 %. An `easing`
  // that is not positive jumps straight to the target.
  const double share = easing > 0.0 ? 1.0 - std::exp(-elapsed / easing) : 1.0;
  auto toward = [share](float from, float to) {
    return static_cast<double>(from) + (static_cast<double>(to) - static_cast<double>(from)) * share;
  };
  return drawable(toward(current.origin.x, target.origin.x), toward(current.origin.y, target.origin.y),
                  toward(current.size.width, target.size.width),
                  toward(current.size.height, target.size.height));
}

bool boundsSettled(Rect a, Rect b, Size viewSize) {
  // Without a view size there is no pixel to measure by, so the bounds count as settled.
  if (!(viewSize.width > 0.0f && viewSize.height > 0.0f)) return true;
  // The pixel size comes from `b` alone, so the order of the arguments matters. For `b` 2 wide in
  // a view of 800, a pixel is 0.0025 and the tolerance 0.000625.
  const double pixelX = static_cast<double>(b.size.width) / viewSize.width;
  const double pixelY = static_cast<double>(b.size.height) / viewSize.height;
  auto near = [](double p, double q, double pixel) { return std::fabs(p - q) < 0.25 * pixel; };
  // The far edges are compared as well, since small differences in origin and size can add up
  // there.
  return near(a.origin.x, b.origin.x, pixelX) && near(a.origin.y, b.origin.y, pixelY) &&
         near(static_cast<double>(a.origin.x) + a.size.width, static_cast<double>(b.origin.x) + b.size.width, pixelX) &&
         near(static_cast<double>(a.origin.y) + a.size.height, static_cast<double>(b.origin.y) + b.size.height, pixelY);
}
