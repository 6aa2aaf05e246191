#pragma once

#include <cstddef>
#include <cstdint>

// How a node looks when size and colour follow its activity or its group:
// the rules alone, as plain numbers, so that the painter, the legend and
// the graph export agree.

struct Rgba {
  float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 1.0f;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

enum class NodeSizeRule { Fixed, Activity };
enum class NodeColorRule { Fixed, Recency, Group };

// The diameter of a node in pixels under the activity rule: its area grows
// in proportion to its active edges, from the point size (none) to the
// largest size (as many as the busiest node). A busiest count of 0, or a
// largest size below the point size, gives the point size.
float activityDiameter(uint32_t activeEdges, uint32_t mostActiveEdges, float pointSize,
                       float maxPointSize);

// The perceptual ramp recency colours with (viridis), at a fraction from 0
// (just now: yellow) to 1 (the window's length ago or more: dark purple);
// fractions outside are clamped.
Rgba recencyColor(double fraction);

// The colour of group `index` (in order of size or of first appearance, as
// the caller numbers them) on a palette made for categories (Tableau 10);
// the colours cycle past the tenth. A negative index is "no group": grey.
Rgba groupColor(int64_t index);
inline constexpr size_t kGroupPaletteSize = 10;
