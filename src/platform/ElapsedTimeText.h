#pragma once

// Time elapsed since an origin, as a person reads it: "day 9 08:34:16" is
// nine whole days, eight hours, 34 minutes and 16 seconds in (day 0 is the
// first day). For data sets whose times count from some start rather than
// from 1970.

#include <optional>
#include <string>
#include <string_view>

// `seconds` elapsed as "day D HH:mm:ss", the fraction of a second dropped
// (rounded down); a negative span has a '-' before it ("-day 0 00:00:05").
// Nothing for a span that is no number or beyond 10^15 s.
std::optional<std::string> elapsedTimeText(double seconds);

// The seconds elapsed that a text names: "day 9 08:34:16", "day 9",
// "08:34:16" (day 0), "34:16" (minutes and seconds) or a plain number of
// seconds ("30856.5"); spaces around it and between the parts are passed
// over, "day" in any case. Hours run to 23, minutes and seconds to 59.
std::optional<double> elapsedFromText(std::string_view text);
