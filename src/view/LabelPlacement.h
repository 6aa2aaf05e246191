#pragma once

#include <vector>

// Where labels go: beside their nodes, in the order of their importance,
// none over another. Each label has a few places it may take, in the order
// they are tried (right of its node, then left, above, below); it takes the
// first that lies wholly in the view and overlaps no label placed before
// it, or failing that the first that lies at least partly in the view (cut
// by its edge) and overlaps none. A label with no such place is left out,
// so the most important ones always show.

struct LabelBox {
  float x = 0.0f, y = 0.0f;           // bottom-left corner, in pixels
  float width = 0.0f, height = 0.0f;  // in pixels
};

// For each candidate in order, the index of the place it takes among its
// places, or -1 when it is left out (also when it has no places). A box
// already drawn (a title, a legend) is a candidate with one place.
std::vector<int> placeLabels(const std::vector<std::vector<LabelBox>>& candidates, float viewWidth,
                             float viewHeight);
