#pragma once

// How a data set's times are shown and typed: as dates (in a zone), or as
// the time elapsed since its first event ("day 9 08:34:16"). Times that
// are plain numbers starting below 10^8 (before March 1973) count from some
// start of their own rather than from 1970, and are shown as elapsed time
// unless dates are asked for; native time stamps are dates, always shown as
// dates unless elapsed time is asked for.

#include <optional>
#include <string>
#include <string_view>

#include "platform/TimeZone.h"

enum class TimeShown { Dates, Elapsed };

// What a data set's times are shown as when nothing is chosen.
TimeShown defaultTimeShown(bool timesAreNumbers, double firstTime);

// `time` as shown: a date-time on the clock of `zone` (named when
// `naming`), or the time elapsed since `origin`, the data set's first time.
std::optional<std::string> shownTimeText(double time, TimeShown shown, double origin,
                                         const TimeZone& zone, bool naming = false);

// The time (seconds since 1970) a text means as the times are shown: a
// date-time in `zone` or seconds since 1970 (Dates), or the time elapsed
// since `origin` (Elapsed: "day 9 08:34:16", "08:34:16" or seconds).
std::optional<double> timeFromShownText(std::string_view text, TimeShown shown, double origin,
                                        const TimeZone& zone);
