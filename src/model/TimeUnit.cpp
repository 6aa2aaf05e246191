/*
 * Looks units up by name or value in one table, and guesses a unit from the range of the times.
 */
#include "model/TimeUnit.h"

namespace {

struct UnitName {
  TimeUnit unit;
  std::string_view name, words;
  double perSecond;
};
constexpr UnitName kUnits[] = {
    {TimeUnit::Seconds, "s", "seconds", 1.0},
    {TimeUnit::Milliseconds, "ms", "milliseconds", 1e3},
    {TimeUnit::Microseconds, "us", "microseconds", 1e6},
    {TimeUnit::Nanoseconds, "ns", "nanoseconds", 1e9},
};

const UnitName& entryOf(TimeUnit unit) {
  for (const UnitName& entry : kUnits) {
    if (entry.unit == unit) return entry;
  }
  // Reached only by a value outside the enumerators, which counts as seconds.
  return kUnits[0];
}

}  // namespace

std::optional<TimeUnit> timeUnitFromName(std::string_view name) {
  for (const UnitName& entry : kUnits) {
    // Exact match on the short name: "ms" is found, "MS" and "milliseconds" are not.
    if (entry.name == name) return entry.unit;
  }
  return std::nullopt;
}

std::string_view timeUnitName(TimeUnit unit) { return entryOf(unit).name; }
std::string_view timeUnitWords(TimeUnit unit) { return entryOf(unit).words; }
double unitsPerSecond(TimeUnit unit) { return entryOf(unit).perSecond; }

TimeUnit guessedTimeUnit(double least, double most) {
  // One time outside is enough for seconds: 0 to 1.7e12 fails on least.
  return least >= 1e11 && most <= 1e14 ? TimeUnit::Milliseconds : TimeUnit::Seconds;
}
