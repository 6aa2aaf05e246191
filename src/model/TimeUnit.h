#pragma once

// The unit of the plain-number times of a CSV or an edge list: seconds by
// default; `--time-unit s|ms|us|ns`. Without a unit chosen, numeric times
// that all fall between 10^11 and 10^14 are Unix times in milliseconds (13
// digits: read as seconds they would land thousands of years ahead).

#include <optional>
#include <string_view>

enum class TimeUnit { Seconds, Milliseconds, Microseconds, Nanoseconds };

// "s", "ms", "us", "ns".
std::optional<TimeUnit> timeUnitFromName(std::string_view name);
std::string_view timeUnitName(TimeUnit unit);
// "seconds", "milliseconds", ...
std::string_view timeUnitWords(TimeUnit unit);
// How many of the unit make a second: 1, 1000, 10^6, 10^9.
double unitsPerSecond(TimeUnit unit);

// The unit numeric times ranging from `least` to `most` are read in when
// none is chosen: milliseconds when all lie within [10^11, 10^14], else
// seconds.
TimeUnit guessedTimeUnit(double least, double most);
