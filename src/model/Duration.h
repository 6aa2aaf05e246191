#pragma once

#include <optional>
#include <string>
#include <string_view>

// Lengths of data time as a user types them: a number of seconds, or a
// number with a unit, s (seconds), m (minutes), h (hours), d (days) or w
// (weeks): "90s", "30m", "36h", "7d", "2w", "1.5d", "3600". Spaces around
// the text and between number and unit are passed over; the unit may be in
// either case. "all" (when allowed) is every edge up to the time: the
// length is infinite.
//
// A text that does not read is refused with a reason: a negative length,
// a number that is not finite or overflows, a unit that is none of these,
// an empty text.
struct DurationReading {
  std::optional<double> seconds;  // none when refused
  std::string reason;             // why not, when refused
};

// The length in seconds that `text` gives; "all" gives infinity when
// `allowAll`, and is refused otherwise.
DurationReading readDuration(std::string_view text, bool allowAll);

// The text that reads back as `seconds`: "0", "all" for infinity, the
// largest unit that divides it evenly ("7d", "36h", "90s"), or plain
// seconds with as many digits as it takes.
std::string durationText(double seconds);
