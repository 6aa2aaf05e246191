/*
 * Turns times into text and typed text back into times; elapsed text reads back to its time only
 * with the origin it was written with.
 */
#include "model/TimeDisplay.h"

#include "platform/ElapsedTimeText.h"
#include "platform/TimeText.h"

TimeShown defaultTimeShown(bool timesAreNumbers, double firstTime) {
  // Both must hold: a date stamp from 1970 still shows as a date.
  return timesAreNumbers && firstTime < 1e8 ? TimeShown::Elapsed : TimeShown::Dates;
}

std::optional<std::string> shownTimeText(double time, TimeShown shown, double origin,
                                         const TimeZone& zone, bool naming) {
  if (shown == TimeShown::Elapsed) return elapsedTimeText(time - origin);
  return dateTimeText(time, zone, naming);
}

std::optional<double> timeFromShownText(std::string_view text, TimeShown shown, double origin,
                                        const TimeZone& zone) {
  if (shown == TimeShown::Elapsed) {
    const std::optional<double> elapsed = elapsedFromText(text);
    if (!elapsed) return std::nullopt;
    // With origin 1000, an elapsed 60 gives 1060.
    return origin + *elapsed;
  }
  return TimeTextReader(zone).read(text);
}
