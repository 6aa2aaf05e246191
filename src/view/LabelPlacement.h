#pragma once

#include <vector>

// Where labels go: beside their nodes, in the order of their importance,
// none over another. A label that would overlap one already placed is left
// out, so the most important ones always show.

struct LabelBox {
  float x = 0.0f, y = 0.0f;           // bottom-left corner, in pixels
  float width = 0.0f, height = 0.0f;  // in pixels
};

// For each candidate in order (boxes already at the place they would take),
// whether it is placed: the first always (when it lies at least partly in
// the viewport of `viewWidth` × `viewHeight`), each later one when it
// overlaps none placed before it. Boxes wholly outside the viewport are not
// placed.
std::vector<bool> placeLabels(const std::vector<LabelBox>& candidates, float viewWidth,
                              float viewHeight);
