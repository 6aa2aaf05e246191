/*
 * Turns activity, age or a group number into a diameter or a colour. The functions share no
 * changing state, so they may be called in any order, and out-of-range input gets a clamped or
 * fallback result.
 */
#include "view/Appearance.h"

#include <algorithm>
#include <cmath>

float activityDiameter(uint32_t activeEdges, uint32_t mostActiveEdges, float pointSize,
                       float maxPointSize) {
  if (mostActiveEdges == 0 || !(maxPointSize > pointSize)) return pointSize;
  const double fraction =
      std::min(1.0, static_cast<double>(activeEdges) / static_cast<double>(mostActiveEdges));
  // Interpolates squared diameters, so area is what grows evenly: from 4 to 8 at half activity
  // gives sqrt(16 + 24), about 6.3, not 6.
  const double smallest = static_cast<double>(pointSize) * pointSize;
  const double largest = static_cast<double>(maxPointSize) * maxPointSize;
  return static_cast<float>(std::sqrt(smallest + (largest - smallest) * fraction));
}

Rgba recencyColor(double fraction) {
  // Viridis at nine even stops, from its yellow end (now) to its purple end.
  static constexpr float kStops[9][3] = {
      {0.993f, 0.906f, 0.144f}, {0.741f, 0.874f, 0.150f}, {0.478f, 0.821f, 0.318f},
      {0.267f, 0.749f, 0.441f}, {0.135f, 0.659f, 0.518f}, {0.128f, 0.567f, 0.551f},
      {0.191f, 0.407f, 0.556f}, {0.283f, 0.141f, 0.458f}, {0.267f, 0.005f, 0.329f},
  };
  // NaN and either infinity count as oldest.
  const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 1.0;
  const double position = clamped * 8.0;
  // Capped at 7 so that low + 1 stays in the table: fraction 1 gives low 7, within 1. Fraction 0.3
  // gives position 2.4, so 0.4 of the way from stop 2 to 3.
  const auto low = static_cast<size_t>(std::min(7.0, std::floor(position)));
  const auto within = static_cast<float>(position - static_cast<double>(low));
  auto mix = [&](size_t channel) {
    return kStops[low][channel] + (kStops[low + 1][channel] - kStops[low][channel]) * within;
  };
  return {mix(0), mix(1), mix(2), 1.0f};
}

Rgba groupColor(int64_t index) {
  static constexpr uint32_t kTableau10[kGroupPaletteSize] = {
      0x4E79A7, 0xF28E2B, 0xE15759, 0x76B7B2, 0x59A14F,
      0xEDC948, 0xB07AA1, 0xFF9DA7, 0x9C755F, 0xBAB0AC,
  };
  // Must precede the unsigned cast, which would turn a negative index into a huge one.
  if (index < 0) return {0.4f, 0.4f, 0.4f, 1.0f};
  const uint32_t rgb = kTableau10[static_cast<size_t>(index) % kGroupPaletteSize];
  return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f,
          static_cast<float>((rgb >> 8) & 0xff) / 255.0f, static_cast<float>(rgb & 0xff) / 255.0f,
          1.0f};
}
