#pragma once

// The timeline's date axis, with no Qt: ticks at a natural step (seconds,
// minutes, hours, days, months or years) on the clock of the zone shown,
// as many as fit the strip with room for their labels.

#include <optional>
#include <string>
#include <vector>

#include "platform/TimeZone.h"

struct TimelineTick {
  double time = 0.0;  // seconds since 1970
  std::string label;  // "2004", "2004-05", "05-26", "14:00", "14:00:30", "day 9"
  bool operator==(const TimelineTick&) const = default;
};

// The widest label in pixels the strip needs between two ticks.
inline constexpr int kTimelineTickSpacing = 70;

// Ticks from minTime to maxTime (both included) on a strip `pixels` wide:
// the finest natural step whose ticks lie at least `spacing` pixels apart,
// each tick at a whole step on the zone's clock (midnights, the first of a
// month, 00:15, ...). The label shows the unit of the step; a tick of a
// step below a day that falls on a midnight shows the date instead.
//
// With an elapsed origin, times are shown as the time since it: steps go
// up from it (days, not months) and labels read "day 9" or "08:00".
// Nothing for a range that is not finite, empty, or no wider than a pixel.
std::vector<TimelineTick> timelineTicks(double minTime, double maxTime, int pixels, const TimeZone& zone,
                                        std::optional<double> elapsedOrigin = std::nullopt,
                                        int spacing = kTimelineTickSpacing);
