#include "view/LabelPlacement.h"

#include <cstddef>

namespace {

bool overlap(const LabelBox& a, const LabelBox& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
         b.y < a.y + a.height;
}

bool inView(const LabelBox& box, float width, float height) {
  return box.x + box.width > 0.0f && box.x < width && box.y + box.height > 0.0f &&
         box.y < height;
}

}  // namespace

std::vector<bool> placeLabels(const std::vector<LabelBox>& candidates, float viewWidth,
                              float viewHeight) {
  std::vector<bool> placed(candidates.size(), false);
  std::vector<LabelBox> taken;
  for (size_t i = 0; i < candidates.size(); ++i) {
    const LabelBox& box = candidates[i];
    if (!inView(box, viewWidth, viewHeight)) continue;
    bool free = true;
    for (const LabelBox& other : taken) free = free && !overlap(box, other);
    if (!free) continue;
    placed[i] = true;
    taken.push_back(box);
  }
  return placed;
}
