/*
 * Places labels greedily: each candidate tries its places against the view and the boxes already
 * taken, and a label once placed is not moved for a later one.
 */
#include "view/LabelPlacement.h"

#include <cstddef>

namespace {

// The comparisons are strict, so boxes that only touch do not overlap: one from x = 0 of width 10
// leaves x = 10 free.
bool overlap(const LabelBox& a, const LabelBox& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
         b.y < a.y + a.height;
}

bool partlyInView(const LabelBox& box, float width, float height) {
  return box.x + box.width > 0.0f && box.x < width && box.y + box.height > 0.0f &&
         box.y < height;
}

bool whollyInView(const LabelBox& box, float width, float height) {
  return box.x >= 0.0f && box.x + box.width <= width && box.y >= 0.0f &&
         box.y + box.height <= height;
}

}  // namespace

std::vector<int> placeLabels(const std::vector<std::vector<LabelBox>>& candidates, float viewWidth,
                             float viewHeight) {
  std::vector<int> placed(candidates.size(), -1);
  std::vector<LabelBox> taken;
  auto free = [&](const LabelBox& box) {
    for (const LabelBox& other : taken) {
      if (overlap(box, other)) return false;
    }
    return true;
  };
  for (size_t i = 0; i < candidates.size(); ++i) {
    const std::vector<LabelBox>& places = candidates[i];
    // Two passes over the places: a later place wholly in view wins over an earlier one cut by the
    // edge. The test of placed[i] ends both once a place is found.
    for (const bool whole : {true, false}) {
      for (size_t p = 0; p < places.size() && placed[i] < 0; ++p) {
        const LabelBox& box = places[p];
        const bool inView = whole ? whollyInView(box, viewWidth, viewHeight)
                                  : partlyInView(box, viewWidth, viewHeight);
        if (inView && free(box)) placed[i] = static_cast<int>(p);
      }
    }
    if (placed[i] >= 0) taken.push_back(places[static_cast<size_t>(placed[i])]);
  }
  return placed;
}
